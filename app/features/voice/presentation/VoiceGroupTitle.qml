import QtQuick
import Ostrel

// The small heading above a group of voice settings.
AppText {
    textStyle: AppTypography.labelMedium
    font.capitalization: Font.AllUppercase
    color: AppTheme.colors.textMuted
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
