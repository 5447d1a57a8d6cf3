import QtQuick
import Ostrel

// A paragraph, heading or quoted paragraph.
MarkdownText {
    property var block
    html: block ? block.html(AppTheme.colors.accent, AppTheme.colors.surfaceHigh) : ""
    textStyle: !block || block.kind !== "heading" ? AppTypography.bodyMedium
             : block.level <= 1 ? AppTypography.titleLarge
             : block.level === 2 ? AppTypography.titleMedium : AppTypography.titleSmall
}
