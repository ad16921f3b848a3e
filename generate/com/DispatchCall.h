#pragma once
#include <vector>

#include "generate/com/ComSession.h"
#include "generate/com/DispIds.h"
#include "generate/com/DispatchRef.h"
#include "generate/com/Variant.h"

namespace rimbalo::com {

enum class CallKind { Get, Put, Method };

// Calls `member` of `object` with `args` in the member's own order (the call reverses
// them as IDispatch::Invoke expects). A put sends its one argument as the named
// DISPID_PROPERTYPUT argument. When the object does not answer the fixed id, the member
// is bound by name once and called again. Returns the result; throws AutomationError
// with the application's or the system's description when the call fails.
//
// Under `session` (when given) the call is in hand for the session's watch, and a call the
// application rejects as busy is asked again until the session's busy limit. Throws
// ApplicationUnusable when the application stayed busy, was given up by the watch or
// went away: the session's instance is ended then.
Variant Invoke(ComSession* session, const DispatchRef& object, const Member& member, CallKind kind,
               std::vector<Variant> args = {});

// The same call, for members whose result is an object.
DispatchRef InvokeForObject(ComSession* session, const DispatchRef& object, const Member& member,
                            CallKind kind, std::vector<Variant> args = {});

// Handles the calling thread's messages for about `duration`, as a waiting STA must.
void PumpMessagesFor(std::chrono::milliseconds duration);

}  // namespace rimbalo::com
