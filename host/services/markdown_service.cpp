// Markdown for the interface: the engine's one renderer, asked in batches (a page
// sends the texts of all its blocks at once) and answered with element trees.
#include <QJsonArray>

#include "core/markdown/render.hpp"
#include "host/app/host.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {

void register_markdown_service(Host& host) {
  host.operations().add(
      QStringLiteral("markdown.render"), Who::Both, [](const CallContext&, const QJsonValue& args, Reply reply) {
        const QJsonArray requests = args[QLatin1String("requests")].toArray();
        std::string out = "[";
        for (qsizetype i = 0; i < requests.size(); ++i) {
          const QJsonValue r = requests[i];
          markdown::Options options;
          options.foldable = r[QLatin1String("foldable")].toBool(false);
          options.heading_id_prefix = r[QLatin1String("prefix")].toString().toStdString();
          options.source_offsets = r[QLatin1String("offsets")].toBool(true);
          if (i) out += ',';
          out += markdown::render_tree_json(r[QLatin1String("text")].toString().toStdString(), options);
        }
        out += ']';
        reply.okJson(QByteArray(out.data(), qsizetype(out.size())));
      });
}

}  // namespace vandrel::host
