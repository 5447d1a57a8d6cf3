import QtQuick
import Ostrel

// A button of a dialog's footer: destructive actions are filled in the danger colour, primary ones in
// the accent, any other is outlined. While busy it shows a spinner instead of its label and cannot be
// pressed again.
AppButton {
    property string label
    property bool primary: false
    property bool destructive: false

    text: label
    kind: destructive ? "danger" : (primary ? "filled" : "outlined")
}
