// The confirmation's fields under the names the interface's confirm dialog reads.
#include "host/services/qt_text.hpp"

#include "core/library/changes.hpp"

namespace vandrel::host {

QJsonObject confirmation_json(const library::Confirmation& confirmation) {
  return QJsonObject{{QStringLiteral("title"), qs(confirmation.title)},
                     {QStringLiteral("message"), qs(confirmation.message)},
                     {QStringLiteral("kind"), qs(confirmation.kind)},
                     {QStringLiteral("ok"), qs(confirmation.ok)},
                     {QStringLiteral("cancel"), qs(confirmation.cancel)}};
}

}  // namespace vandrel::host
