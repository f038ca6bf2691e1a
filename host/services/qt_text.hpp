#pragma once
// The engine's plain values as the Qt side hands them on: its UTF-8 texts as QStrings,
// and its confirmations as the JSON object the interface's confirm dialog takes. Every
// host file converts through these, so the interface sees one shape for each.
#include <QJsonObject>
#include <QString>
#include <string_view>

namespace vandrel::library {
struct Confirmation;
}

namespace vandrel::host {

// An engine text (UTF-8) as a QString.
inline QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// {title, message, kind, ok, cancel}: a question the engine asks before a change.
// Callers add their own fields (what is asked about) to the object.
QJsonObject confirmation_json(const library::Confirmation& confirmation);

}  // namespace vandrel::host
