#pragma once

#include <QString>
#include <QUrl>

// The realtime socket's address under a WebSocket base address ("ws://host:port" or
// "wss://host[/prefix]"): "/socket/websocket?token=<token>&vsn=2.0.0". The token is
// percent-encoded so that characters such as "+", "&" or "=" reach the server unchanged.
QUrl realtimeSocketUrl(const QString &websocketBase, const QString &token);
// The same address with the token replaced, for logs.
QString redactedRealtimeSocketUrl(const QString &websocketBase);
// The WebSocket base of a backend HTTP base: "http" becomes "ws", "https" becomes "wss".
QString websocketBaseFor(const QString &httpBase);
