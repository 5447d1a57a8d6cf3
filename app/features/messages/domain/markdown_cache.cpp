/*
 * Parses a message once per id and content; an edit changes the key.
 */
#include "features/messages/domain/markdown_cache.h"

const MarkdownDocument &MarkdownCache::document(const QString &messageId, const QString &content)
{
    QString key = messageId;
    key += QChar(0x1F); // a separator no id contains
    key += content;
    if (const MarkdownDocument *cached = m_documents.object(key))
        return *cached;
    ++m_parses;
    auto *parsed = new MarkdownDocument(parseMarkdown(content));
    m_documents.insert(key, parsed);
    // The cache owns the document and a later insert may evict it, so don't keep the reference.
    return *parsed;
}

MarkdownCache &MarkdownCache::shared()
{
    static MarkdownCache cache;
    return cache;
}
