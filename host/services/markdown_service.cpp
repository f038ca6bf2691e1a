// Markdown for the interface: the engine's one renderer, asked in batches (a page
// sends the texts of all its blocks at once) and answered with element trees; and
// the picture and link rules the prose view needs, so that the interface never
// re-implements them.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "core/library/data_folder.hpp"
#include "core/library/link_opening.hpp"
#include "core/library/links.hpp"
#include "core/library/names.hpp"
#include "core/library/pictures.hpp"
#include "core/markdown/render.hpp"
#include "host/app/host.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/qt_text.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {
namespace {

std::string text_arg(const QJsonValue& args, const char* name) {
  return args[QLatin1String(name)].toString().toStdString();
}

// The local-file scheme's address of an absolute path: every segment URI-encoded.
std::string local_file_address(std::string_view path) {
  const QString p = QDir::fromNativeSeparators(qs(path));
  QByteArray out = "asset://localhost";
  const QStringList parts = p.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i == 0 && parts[i].isEmpty()) continue;  // the leading "/" of an absolute path
    out += '/';
    out += QUrl::toPercentEncoding(parts[i]);
  }
  return out.toStdString();
}

const markdown::Attr* find_attr(const markdown::Node& n, std::string_view name) {
  return n.attr(name);
}

// Gives every picture the address the window loads it from ("data-display", and
// "data-fallback" for drawings) and flags drawing references ("data-drawing").
// A picture whose source the address policy cleared is left alone: resolving its
// written target would bring back the address the policy refused.
void resolve_pictures(markdown::Node& node, const library::DisplayContext& context) {
  if (node.tag == "img") {
    const markdown::Attr* src = find_attr(node, "src");
    if (src != nullptr) {
      const markdown::Attr* written = find_attr(node, "data-target");
      const std::string target = written != nullptr ? written->value : src->value;
      library::DisplayAddress shown = library::display_address(target, context);
      const bool drawing = library::is_drawing_reference(target);
      node.attrs.push_back(
          {"data-display", std::move(shown.address), markdown::Attr::Kind::kString});
      if (shown.fallback) {
        node.attrs.push_back(
            {"data-fallback", std::move(*shown.fallback), markdown::Attr::Kind::kString});
      }
      if (drawing) node.attrs.push_back({"data-drawing", {}, markdown::Attr::Kind::kFlag});
    }
  }
  for (markdown::Node& child : node.children) resolve_pictures(child, context);
}

std::optional<double> width_arg(const QJsonValue& args) {
  const QJsonValue w = args[QLatin1String("width")];
  if (!w.isDouble()) return std::nullopt;
  return w.toDouble();
}

QJsonObject action_json(const library::LinkAction& a) {
  using K = library::LinkAction::Kind;
  QJsonObject out;
  QString kind;
  switch (a.kind) {
    case K::kNothing:
      kind = QStringLiteral("nothing");
      break;
    case K::kInternal:
      kind = QStringLiteral("internal");
      break;
    case K::kViewer:
      kind = QStringLiteral("viewer");
      break;
    case K::kPath:
      kind = QStringLiteral("path");
      break;
    case K::kUrl:
      kind = QStringLiteral("url");
      break;
    case K::kIgnore:
      kind = QStringLiteral("ignore");
      break;
  }
  out[QStringLiteral("action")] = kind;
  if (a.kind == K::kInternal) {
    out[QStringLiteral("item")] = QJsonObject{{QStringLiteral("kind"), qs(a.item.kind)},
                                              {QStringLiteral("id"), qs(a.item.id)}};
  }
  if (a.kind == K::kViewer) out[QStringLiteral("viewer")] = qs(library::viewer_kind_name(a.viewer));
  out[QStringLiteral("target")] = qs(a.target);
  out[QStringLiteral("name")] = qs(a.name);
  return out;
}

// Requests a window has marked as no longer wanted (its text changed before the
// answer came). Keyed by window label and the request's ticket; only tickets of
// requests still waiting or rendering are remembered, so nothing piles up.
class Tickets {
 public:
  using Key = std::pair<QString, double>;
  void open(const Key& k) {
    std::lock_guard lock(mutex_);
    live_.insert(k);
  }
  void cancel(const Key& k) {
    std::lock_guard lock(mutex_);
    if (live_.count(k)) cancelled_.insert(k);
  }
  // Closes the ticket; true when it was cancelled meanwhile.
  bool close(const Key& k) {
    std::lock_guard lock(mutex_);
    live_.erase(k);
    return cancelled_.erase(k) > 0;
  }

 private:
  std::mutex mutex_;
  std::set<Key> live_;
  std::set<Key> cancelled_;
};

struct RenderJob {
  markdown::Options options;
  std::string text;
  bool resolve = false;
  long long image_version = 0;
  std::optional<Tickets::Key> ticket;
};

// Renders a batch; a request whose ticket was cancelled answers null unrendered.
std::string render_batch(std::vector<RenderJob>& jobs, library::DisplayContext context,
                         Tickets& tickets) {
  std::string out = "[";
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    RenderJob& job = jobs[i];
    if (i) out += ',';
    if (job.ticket && tickets.close(*job.ticket)) {
      out += "null";
      continue;
    }
    if (job.resolve) {
      context.image_version = job.image_version;
      out += markdown::render_tree_json(job.text, job.options, [&context](markdown::Node& block) {
        resolve_pictures(block, context);
      });
    } else {
      out += markdown::render_tree_json(job.text, job.options);
    }
  }
  out += ']';
  return out;
}

}  // namespace

void register_markdown_service(Host& host) {
  auto& ops = host.operations();
  // Rendering runs beside the event loop, so a long text never holds up the other
  // operations; the answer is sent from the loop. Two batches may render at once, so
  // that one slow text does not hold up every other view's.
  auto* off = new OffThread(&host, 2);
  auto tickets = std::make_shared<Tickets>();

  // {requests: [{text, foldable?, prefix?, offsets?, resolve?, imageVersion?, ticket?}]}:
  // one element tree per request, or null for a request cancelled meanwhile.
  ops.add(QStringLiteral("markdown.render"), Who::Both,
          [&host, off, tickets](const CallContext& c, const QJsonValue& args, Reply reply) {
            const QJsonArray requests = args[QLatin1String("requests")].toArray();
            library::DisplayContext context;
            context.pictures_folder =
                QDir(host.config().dataDir).filePath(QStringLiteral("images")).toStdString();
            context.local_file_address = local_file_address;
            std::vector<RenderJob> jobs;
            jobs.reserve(std::size_t(requests.size()));
            for (const QJsonValue r : requests) {
              RenderJob job;
              job.options.foldable = r[QLatin1String("foldable")].toBool(false);
              job.options.heading_id_prefix = r[QLatin1String("prefix")].toString().toStdString();
              job.options.source_offsets = r[QLatin1String("offsets")].toBool(true);
              job.text = r[QLatin1String("text")].toString().toStdString();
              job.resolve = r[QLatin1String("resolve")].toBool(false);
              job.image_version =
                  static_cast<long long>(r[QLatin1String("imageVersion")].toDouble(0));
              if (r[QLatin1String("ticket")].isDouble()) {
                job.ticket = Tickets::Key{c.label, r[QLatin1String("ticket")].toDouble()};
                tickets->open(*job.ticket);
              }
              jobs.push_back(std::move(job));
            }
            off->run([jobs = std::move(jobs), context,
                      tickets]() mutable { return render_batch(jobs, context, *tickets); },
                     [reply](const std::string& out) mutable {
                       reply.okJson(QByteArray(out.data(), qsizetype(out.size())));
                     });
          });

  // {tickets: [..]}: the window no longer wants those requests; any not yet rendered
  // answer null.
  ops.add(QStringLiteral("markdown.cancel"), Who::Both,
          [tickets](const CallContext& c, const QJsonValue& args, Reply reply) {
            for (const QJsonValue t : args[QLatin1String("tickets")].toArray())
              if (t.isDouble()) tickets->cancel({c.label, t.toDouble()});
            reply.ok();
          });

  // The text with every picture of that target given the width (or none: its own size).
  ops.add(QStringLiteral("markdown.resizePicture"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const std::string text = library::resize_picture(
                text_arg(args, "text"), text_arg(args, "target"), width_arg(args));
            reply.ok(qs(text));
          });

  // The text without the pictures of that target ("Take this off the page").
  ops.add(QStringLiteral("markdown.removePicture"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            reply.ok(qs(library::remove_picture(text_arg(args, "text"), text_arg(args, "target"))));
          });

  // An address as a web resource keeps it: trimmed, and "https://" before a bare host name.
  ops.add(QStringLiteral("markdown.normalizeAddress"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            reply.ok(qs(library::normalize_address(text_arg(args, "text"))));
          });
  // The editor's Markdown for links and pictures, by the engine's one link grammar.
  ops.add(QStringLiteral("markdown.internalLinkMarkdown"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            reply.ok(qs(library::internal_link_markdown(
                text_arg(args, "name"), text_arg(args, "kind"), text_arg(args, "id"))));
          });
  ops.add(QStringLiteral("markdown.fileLinkMarkdown"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            reply.ok(
                qs(library::file_link_markdown(text_arg(args, "label"), text_arg(args, "target"))));
          });
  ops.add(
      QStringLiteral("markdown.pictureMarkdown"), Who::Both,
      [](const CallContext&, const QJsonValue& args, Reply reply) {
        reply.ok(qs(library::picture_markdown(text_arg(args, "alt"), text_arg(args, "target"))));
      });
  ops.add(
      QStringLiteral("markdown.pastedPictureName"), Who::Both,
      [](const CallContext&, const QJsonValue& args, Reply reply) {
        reply.ok(qs(library::pasted_picture_name(text_arg(args, "name"), text_arg(args, "mime"))));
      });

  // Pictures pasted, dropped or chosen in an editor: stored in the pictures folder
  // under their content name; the answer is the target pages use ("images/…").
  ops.add(QStringLiteral("pictures.store"), Who::Both,
          [&host](const CallContext&, const QJsonValue& args, Reply reply) {
            const QJsonValue data = args[QLatin1String("data")];
            auto bytes = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
            if (!data.isString() || !bytes) {
              reply.fail(QStringLiteral("The picture's data is not base64"));
              return;
            }
            try {
              const std::string target = library::store_picture(
                  library::path_from_utf8(host.config().dataDir.toStdString()),
                  std::string_view((*bytes).constData(), std::size_t((*bytes).size())),
                  text_arg(args, "name"));
              reply.ok(qs(target));
            } catch (const std::exception& e) {
              reply.fail(QString::fromUtf8(e.what()));
            }
          });
  ops.add(QStringLiteral("pictures.storeFromFile"), Who::Both,
          [&host](const CallContext&, const QJsonValue& args, Reply reply) {
            try {
              const std::string target = library::store_picture_from_file(
                  library::path_from_utf8(host.config().dataDir.toStdString()),
                  library::path_from_utf8(text_arg(args, "path")), text_arg(args, "name"));
              reply.ok(qs(target));
            } catch (const std::exception& e) {
              reply.fail(QString::fromUtf8(e.what()));
            }
          });

  // What opening a link means: {target} for a link clicked in rendered Markdown, or
  // {target, kind, label} for a resource. The interface carries the answer out.
  ops.add(QStringLiteral("markdown.linkAction"), Who::Both,
          [](const CallContext&, const QJsonValue& args, Reply reply) {
            const std::string target = text_arg(args, "target");
            const QJsonValue kind = args[QLatin1String("kind")];
            const library::LinkAction action =
                kind.isString() ? library::open_resource_action(kind.toString().toStdString(),
                                                                target, text_arg(args, "label"))
                                : library::open_markdown_link_action(target);
            reply.ok(action_json(action));
          });
}

}  // namespace vandrel::host
