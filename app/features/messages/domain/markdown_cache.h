#pragma once

#include "features/messages/domain/markdown_document.h"

#include <QCache>
#include <QString>

// Parsed messages by (message id, content): a list that redraws, or a channel opened again, does not
// parse what did not change. Bounded, so a long session's memory stays flat: 500 documents are ten
// pages of history, more than the screens a user moves between; at 2,000 (a few kilobytes each) a
// busy session kept growing for its first hour.
class MarkdownCache {
public:
    explicit MarkdownCache(int capacity = 500) : m_documents(capacity) {}

    const MarkdownDocument &document(const QString &messageId, const QString &content);
    // How many parses the cache has run (the rest were answered from it).
    int parses() const { return m_parses; }

    static MarkdownCache &shared();

private:
    QCache<QString, MarkdownDocument> m_documents;
    int m_parses = 0;
};
