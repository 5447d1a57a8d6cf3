// Message text is written by anyone: every input parses, and the plain-text and rich-text forms
// that toasts, screen readers and the message rows use are built without a crash.
#include "features/messages/domain/markdown_document.h"
#include "fuzz_support.h"

#include <QColor>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const MarkdownDocument document = parseMarkdown(text);
    for (const MarkdownBlock &block : document.blocks) {
        (void)block.plainText();
        (void)block.html(QColor(Qt::blue), QColor(Qt::gray));
        for (int row = 0; row < block.rowCount(); ++row)
            for (int column = 0; column < block.columnCount(); ++column)
                (void)block.cellHtml(row, column, QColor(Qt::blue), QColor(Qt::gray));
    }
    (void)markdownPlainText(text);
    FUZZ_CHECK(!document.emojiOnly || !text.trimmed().isEmpty());
    return 0;
}
