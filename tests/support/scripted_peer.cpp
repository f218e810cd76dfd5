/*
 * Drives one end of a link from the test's own thread. The link's callback puts reports into a
 * channel and next() takes them out; run_check, wait_for_message and the wait_for templates are
 * loops over next(). A report that one of them takes and does not want is gone, so the order of
 * waits has to follow the order of arrival. session_ is shared by the pairing check and the
 * session key handling, and run_check belongs before the calls that expect sealed messages.
 */
#include "support/scripted_peer.h"

#include <stdexcept>

#include "support/fault_proxy.h"

namespace quillimar::testing {

ScriptedPeer::ScriptedPeer(os::Socket socket, Options options)
    : check_(options.role, options.code_secret, options.name) {
  auto [sender, receiver] = engine::make_channel<link::LinkMessage>();
  receiver_.emplace(std::move(receiver));
  // The channel's receiver is in place before the link starts, so reports that arrive before the
  // first next() wait there.
  link::StartResult started =
      link::start_link(std::move(socket), options.link_number, options.incoming,
                       [sender = std::move(sender)](link::LinkMessage m) { sender.send(std::move(m)); },
                       options.link_options);
  if (!started.link) throw std::runtime_error("link did not start: " + started.error);
  link_ = std::move(started.link);
}

ScriptedPeer::~ScriptedPeer() {
  // Waiting without closing first could use up the whole 30 seconds on a link that is still
  // running.
  link_->close_link("test over");
  link_->wait_until_stopped(std::chrono::seconds(30));
}

link::CheckResult ScriptedPeer::begin() {
  link::CheckResult result = check_.begin(*link_);
  // The check names the reason; closing the link is left to this class, here and in run_check.
  if (result.kind == link::CheckResult::Kind::close) link_->close_link(result.reason);
  return result;
}

link::CheckResult ScriptedPeer::run_check(std::chrono::milliseconds limit) {
  // One deadline covers the whole check: with a limit of 10 seconds and 4 already spent, the next
  // wait gets 6.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  link::CheckResult last;
  while (std::chrono::steady_clock::now() < deadline) {
    auto got = next(std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()));
    if (!got) break;
    // A link that closed while the check was running is turned into a close result, so callers
    // handle it like a failed check.
    if (auto* closed = std::get_if<link::Closed>(&got->report)) {
      last.kind = link::CheckResult::Kind::close;
      last.reason = closed->reason;
      return last;
    }
    auto* message = std::get_if<link::MessageIn>(&got->report);
    if (message == nullptr) continue;
    last = check_.handle(*message, *link_, session_);
    if (last.kind == link::CheckResult::Kind::close) link_->close_link(last.reason);
    if (last.kind == link::CheckResult::Kind::passed) session_.established = true;
    // Pending means the check needs more messages. When time runs out, the result of the last
    // message handled is returned, or a default result if there was none.
    if (last.kind != link::CheckResult::Kind::pending) return last;
  }
  return last;
}

std::optional<link::LinkMessage> ScriptedPeer::next(std::chrono::milliseconds limit) {
  return receiver_->receive_for(limit);
}

std::optional<std::string> ScriptedPeer::closed_reason(std::chrono::milliseconds limit) {
  auto closed = wait_for<link::Closed>(limit);
  if (!closed) return std::nullopt;
  return closed->reason;
}

std::optional<link::Message> ScriptedPeer::wait_for_message(link::Keyword keyword,
                                                            std::chrono::milliseconds limit) {
  return wait_for_message([keyword](const link::Message& m) { return m.keyword == keyword; }, limit);
}

std::optional<link::Message> ScriptedPeer::wait_for_message(
    const std::function<bool(const link::Message&)>& wanted, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    auto got = next(std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()));
    if (!got) break;
    auto* in = std::get_if<link::MessageIn>(&got->report);
    // Messages that came unsealed are passed over, even if their keyword is the wanted one.
    if (in == nullptr || !in->sealed) continue;
    // Session key messages are dealt with here, using session_ and the link, so wanted() is not
    // shown them.
    if (link::handle_session_key_message(check_.role(), in->text, session_, *link_).handled) continue;
    auto message = link::read_message(in->text);
    if (message && wanted(*message)) return message;
  }
  return std::nullopt;
}

void ScriptedPeer::carry_session_from(const ScriptedPeer& earlier) {
  session_.established = earlier.session_.established;
  session_.phone_holds_key = earlier.session_.phone_holds_key;
  // If the earlier session holds no key, this one's key is left as it is, while the two flags
  // above are overwritten in any case.
  if (earlier.session_.key) session_.key.emplace(*earlier.session_.key);
}

std::optional<link::Message> ScriptedPeer::ask_to_resume(const std::string& batch_id) {
  link_->send_message(link::make_message(link::Keyword::RESUME, {batch_id}));
  // Answers that name another batch are skipped, and lost to later waits.
  return wait_for_message([&](const link::Message& m) {
    return (m.keyword == link::Keyword::RESUMEOK || m.keyword == link::Keyword::RESUMENO) && m.field(0) == batch_id;
  });
}

bool ScriptedPeer::say_goodbye() {
  link_->send_message(link::make_message(link::Keyword::BYE, {}));
  return wait_for_message(link::Keyword::BYEOK).has_value();
}

std::optional<link::Message> ScriptedPeer::offer(const std::string& batch_id, const std::string& files,
                                                const std::string& total, const std::string& largest,
                                                const std::string& texts, std::chrono::milliseconds limit) {
  link_->send_message(link::make_message(link::Keyword::BATCH, {batch_id, "1", files, total, largest, texts}));
  return wait_for_message(
      [&](const link::Message& m) {
        return (m.keyword == link::Keyword::GO || m.keyword == link::Keyword::BUSY) && m.field(0) == batch_id;
      },
      limit);
}

void ScriptedPeer::send_file_announced_as(link::FileId id, std::uint64_t index, const std::filesystem::path& path,
                                          std::uint64_t announced_size, const std::string& folder,
                                          const std::string& name) {
  link_->send_message(link::make_message(link::Keyword::FILE,
                                         {std::to_string(id), std::to_string(index), std::to_string(announced_size),
                                          "application/octet-stream", folder, name, "0"}));
  // The announced size is not compared with the file: announcing 10 for a 25-byte file still sends
  // 25 bytes.
  send_file_unannounced(id, path);
}

void ScriptedPeer::send_file_unannounced(link::FileId id, const std::filesystem::path& path) {
  link_->send_file(id, path, std::filesystem::file_size(path), 0);
}

std::optional<link::Message> ScriptedPeer::batch_end(const std::string& batch_id, std::chrono::milliseconds limit) {
  return wait_for_message(
      [&](const link::Message& m) { return m.keyword == link::Keyword::DONE && m.field(0) == batch_id; }, limit);
}

PeerPair make_peer_pair(const std::string& code_secret, const std::filesystem::path& folder,
                        link::LinkOptions options) {
  // The connection waits in the listener's queue until accept_one takes it, so one thread can
  // connect first and accept afterwards.
  os::Socket listener = listen_on_free_port();
  os::Socket client = connect_loopback(listener.local_port());
  os::Socket server = accept_one(listener);
  PeerPair pair;
  // The two ends get different link numbers and incoming folders. Neither has run the pairing
  // check when the pair is returned.
  pair.showing = std::make_unique<ScriptedPeer>(
      std::move(server), ScriptedPeer::Options{link::Role::showing, code_secret, "Showing side",
                                               folder / "showing", 1, options});
  pair.scanning = std::make_unique<ScriptedPeer>(
      std::move(client), ScriptedPeer::Options{link::Role::scanning, code_secret, "Scanning side",
                                               folder / "scanning", 2, options});
  return pair;
}

}  // namespace quillimar::testing
