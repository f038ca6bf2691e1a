// The engine's naming and keeping rules the interface asks for instead of keeping
// copies: whether a name is taken among others ignoring letter case (full Unicode case
// folding, so "STRASSE.txt" and "straße.txt" clash) and the free "keep both" name, and
// how many days Recently deleted keeps what was deleted. Touches no store.
#include <QJsonArray>
#include <QJsonObject>
#include <string>
#include <vector>

#include "core/library/names.hpp"
#include "core/library/records.hpp"
#include "host/app/host.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

void register_names_service(Host& host) {
  Operations& ops = host.operations();

  // {name, taken: [names]} → {clash: the taken name equal to `name` ignoring case, or
  // null; keepBoth: `name` when free, else the first free "{base} 2{ext}", …}.
  ops.add(QStringLiteral("names.unique"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const QJsonValue name = args[QLatin1String("name")];
            const QJsonValue taken = args[QLatin1String("taken")];
            if (!name.isString() || name.toString().isEmpty())
              return reply.fail(QStringLiteral("names.unique needs a name"));
            if (!taken.isArray())
              return reply.fail(QStringLiteral("names.unique needs the taken names"));
            const std::string wanted = name.toString().toStdString();
            const std::string folded = library::fold_case(wanted);
            std::vector<std::string> names;
            QJsonValue clash;
            for (const QJsonValue& t : taken.toArray()) {
              if (!t.isString())
                return reply.fail(QStringLiteral("Every taken name must be a text"));
              names.push_back(t.toString().toStdString());
              if (clash.isNull() && library::fold_case(names.back()) == folded) clash = t;
            }
            reply.ok(
                QJsonObject{{QStringLiteral("clash"), clash},
                            {QStringLiteral("keepBoth"), qs(library::unique_name(wanted, names))}});
          });

  ops.add(QStringLiteral("library.retentionDays"), Who::Both,
          [](const CallContext&, const QJsonValue&, Reply reply) {
            reply.ok(library::kRetentionDays);
          });
}

}  // namespace vandrel::host
