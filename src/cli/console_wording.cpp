/*
 * Holds the console's own English sentences and hands them out by language tag.
 */
#include "cli/console_wording.h"

namespace quillimar::cli {

namespace {

// Each "## " line names a text and the lines below it are its wording, with [one] and [other] for
// plural forms. Names in braces are filled in later, so they must stay as spelled.
constexpr std::string_view english = R"(
## core_the_phone
the other device
## core_status_making_network
Getting ready…
## core_status_waiting_scan
Waiting for the other device to use the code…
## core_status_joining
Connecting to {name}…
## core_problem_reach
Couldn't reach {name}.
## core_connected_body
Type the path of a file or folder to send it, or a line of text to send that.
## core_queued (plural)
[one] {n} file ({size}) will be sent once connected
[other] {n} files ({size}) will be sent once connected
## core_queued_text
The text will be sent once connected
## core_nothing_to_send
There's no text to send.
## core_stop_file_failed
A file couldn't be saved on this computer
## core_stop_no_space_receiving
This computer ran out of space
## core_notice_no_space_here
Not enough space for {total} from {name}: this computer has {free} free
)";

}  // namespace

// The tag must be exactly "en". The view points at a constant, so it stays valid.
std::optional<std::string_view> console_texts(std::string_view tag) {
  if (tag == "en") return english;
  return std::nullopt;
}

}  // namespace quillimar::cli
