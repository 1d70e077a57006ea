#pragma once
// A busy X server can turn a new client away for a moment (the connection
// is reset, or its queue of new clients is full): connections are asked for
// again for a few seconds.

#include <functional>

namespace plt {

// Calls `connect` until it returns true or a few seconds have passed; true
// when it did.
bool connect_while_server_busy(const std::function<bool()>& connect);

}  // namespace plt
