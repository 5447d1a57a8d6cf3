import QtQuick
import Ostrel

// The keys of a shortcut ("Ctrl ⇧ M") in one chip.
KeyCap {
    property string keys
    text: keys
}
