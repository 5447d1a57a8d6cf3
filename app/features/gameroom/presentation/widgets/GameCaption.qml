import QtQuick
import Ostrel

// The game room's caption label: small, bold, spaced, muted, upper-case.
AppText {
    textStyle: AppTypography.labelSmall
    font.pixelSize: 9
    font.weight: Font.Bold
    font.letterSpacing: 1.1
    font.capitalization: Font.AllUppercase
    color: AppTheme.colors.textMuted
    maximumLineCount: 1
    elide: Text.ElideRight
}
