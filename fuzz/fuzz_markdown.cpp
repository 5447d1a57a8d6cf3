// Message text is written by anyone: every input parses, and the plain text that toasts and screen
// readers use and the laid-out rows (text, selection, links under the pointer) are built without a
// crash.
#include "features/messages/domain/markdown_document.h"
#include "features/messages/presentation/markdown_layout.h"
#include "fuzz_support.h"

#include <QGuiApplication>

namespace {

// Laying text out measures it, which needs a GUI application's fonts; the replay driver makes one,
// libFuzzer's own driver does not.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_markdown";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

} // namespace

// libFuzzer's driver never returns to destroy that application, and the font database it owns keeps
// fontconfig's patterns until then: for this target only, the leak check leaves fontconfig out.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureGuiApplication();
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const MarkdownDocument document = parseMarkdown(text);
    for (const MarkdownBlock &block : document.blocks)
        (void)block.plainText();
    (void)markdownPlainText(text);
    FUZZ_CHECK(!document.emojiOnly || !text.trimmed().isEmpty());

    MarkdownStyle style;
    style.mentionName = QStringLiteral("alice");
    MarkdownLayout layout;
    layout.layout(document.blocks, style, 240);
    FUZZ_CHECK(layout.height() >= 0 && layout.length() >= 0);
    (void)layout.textBetween(0, layout.length());
    (void)layout.textBetween(layout.length() / 2, layout.length() + 5);
    // A fixed number of points over the whole text, above and below it too: a long text is not
    // walked line by line, which would make each input cost as much as its height.
    for (int row = -1; row <= 32; ++row) {
        const qreal y = layout.height() * row / 31;
        for (qreal x = -10; x < 260; x += 53) {
            const int at = layout.positionAt(QPointF(x, y));
            FUZZ_CHECK(at >= 0 && at <= layout.length());
            (void)layout.linkAt(QPointF(x, y));
        }
    }
    return 0;
}
