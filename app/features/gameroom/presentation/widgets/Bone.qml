import QtQuick
import Ostrel

// A placeholder block while something loads.
Rectangle {
    radius: 4
    color: AppTheme.colors.surfaceHigh
}
