#pragma once
// What the tests of the program's session-bus calls share.
#include <QString>

#include <functional>

namespace quillimar::linux_qt::testing {

// Turns Qt's event loop, which carries the bus's answers, until done() holds or 10 s pass.
bool spin_until(const std::function<bool()>& done);
bool on_the_session_bus(const QString& service);
// What a stand-in service wrote to its log so far.
QString logged(const QString& log_file);

}  // namespace quillimar::linux_qt::testing
