#pragma once
// Every sentence the engine shows, from the facts its parts know: counts, sizes, the phone's
// name, reasons. A sentence that names the phone says "the phone" (in the current language)
// when it is given no name. An edition of the program may word some of them its own way.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/types.h"
#include "core/i18n/edition.h"
#include "core/link/link.h"

namespace quillimar::engine {

// What a finished incoming batch came to.
struct ReceivedFacts {
  std::string sender;
  // The download folder, as text.
  std::string folder;
  // As the phone announced it.
  std::uint64_t files = 0;
  std::uint64_t saved = 0;
  std::uint64_t failed = 0;
  std::uint64_t messages = 0;
  // The sentence of a stop, when the batch was stopped.
  std::optional<std::string> stopped_because;
};

class Wording {
 public:
  // own_texts: the edition's own wording, per language, in the catalogue's format.
  explicit Wording(i18n::CatalogueSource own_texts = {});

  // The phone's name when it has none.
  std::string the_phone() const;

  // Connecting: the status line.
  std::string making_network() const;
  std::string waiting_for_scan() const;
  std::string nothing_arrived() const;
  std::string checking() const;
  std::string joining(std::string_view name) const;
  std::string connecting(std::string_view name) const;

  // Connecting: what ends it. A platform error is "!" and a whole sentence, or a short reason
  // the sentence puts in.
  std::string not_a_code() const;
  std::string couldnt_listen(std::string_view error) const;
  std::string couldnt_host(std::string_view error) const;
  std::string couldnt_join(std::string_view name, std::string_view error) const;
  std::string join_took_too_long(std::string_view name) const;
  std::string couldnt_reach(std::string_view name) const;
  std::string failed_check(std::string_view name) const;
  std::string closed_before_ready(std::string_view name, std::string_view reason) const;

  // The session.
  std::string connected_title(std::string_view name) const;
  std::string connected_body(std::uint64_t queued_files) const;
  std::string version_mismatch(std::string_view name, std::string_view version) const;
  std::string reconnecting(std::string_view name) const;
  std::string reconnected(std::string_view name) const;
  std::string gave_up_reconnecting(std::string_view name) const;
  std::string peer_disconnected(std::string_view name) const;
  std::string you_disconnected() const;
  // Why a link closed, as the link reports it; used on the link's own threads.
  link::CloseTexts close_texts() const;

  // Sending: the queue.
  std::string not_found() const;
  std::string nothing_to_send() const;
  std::string queued(std::uint64_t files, std::uint64_t bytes) const;
  std::string queued_text() const;
  std::string queue_kept(std::uint64_t files) const;
  // The transfer note while an offer waits.
  std::string asking(std::string_view name) const;

  // Why a batch stopped.
  std::string you_canceled() const;
  std::string no_answer(std::string_view name) const;
  std::string peer_leaving(std::string_view name) const;
  std::string peer_busy_receiving(std::string_view name) const;
  std::string peer_busy_sending(std::string_view name) const;
  std::string no_space_there(std::string_view name, std::uint64_t need, std::uint64_t free) const;
  std::string peer_canceled(std::string_view name) const;
  std::string peer_stalled(std::string_view name) const;
  std::string peer_no_space(std::string_view name) const;
  std::string transfer_failed(std::string_view name) const;
  std::string couldnt_carry_on(std::string_view name) const;
  std::string file_unreadable(std::string_view file) const;
  std::string peer_canceled_sending(std::string_view name) const;
  std::string file_failed() const;
  std::string no_space_receiving() const;
  std::string stalled() const;
  std::string disconnected() const;

  // Sent batches: the title once every item is handed over, the body once the phone said
  // what it saved (its result: "success", "partial", or a stop).
  std::string sent_title(std::string_view name, std::uint64_t files, std::uint64_t messages) const;
  std::string sent_body(std::string_view name, std::uint64_t files, std::uint64_t saved, std::uint64_t failed,
                        std::string_view result) const;

  // Received batches: the offer this PC has no room for, and the summary, whose click goes
  // with what it says.
  std::string no_space_here(std::string_view name, std::uint64_t total, std::uint64_t free) const;
  event::Notify received(const ReceivedFacts& facts) const;

 private:
  using Pairs = std::initializer_list<i18n::Placeholder>;
  std::string text(std::string_view key) const;
  std::string filled(std::string_view key, Pairs pairs) const;
  std::string counted(std::string_view key, std::uint64_t n, Pairs pairs = {}) const;
  // With {name} set to the name, or to the_phone() for none.
  std::string named(std::string_view key, std::string_view name, Pairs more = {}) const;
  std::string named_count(std::string_view key, std::string_view name, std::uint64_t n, Pairs more = {}) const;
  std::string files_and_messages(std::string_view key, std::string_view name, std::uint64_t files,
                                 std::uint64_t messages) const;

  // Shared with the links' threads, which may outlive a copy of this.
  std::shared_ptr<const i18n::EditionTexts> texts_;
};

}  // namespace quillimar::engine
