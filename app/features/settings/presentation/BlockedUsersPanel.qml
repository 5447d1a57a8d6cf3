import QtQuick
import QtQuick.Layouts
import Ostrel

// The people this account has blocked. The blocked list arrives with the friends feature; until
// then the section explains what blocking does.
ColumnLayout {
    spacing: 8
    AppText {
        objectName: "blockedUsersEmpty"
        Layout.fillWidth: true
        text: "You have not blocked anyone. Blocking someone from their profile stops their messages and hides your activity from them."
        textStyle: AppTypography.bodyMedium
        color: AppTheme.colors.textSecondary
        wrapMode: Text.Wrap
    }
}
