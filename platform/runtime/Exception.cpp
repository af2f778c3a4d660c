/*
 * Builds and reads OS errors: the message puts the optional context before the system text, and
 * ReasonOf gives only the reason.
 */
#include "platform/runtime/Exception.h"

#include <cerrno>
#include <cstring>

EOSError::EOSError(int errorCode, const std::string& context)
    : Exception(context.empty() ? std::string(std::strerror(errorCode))
                                : context + ": " + std::strerror(errorCode)),
      errorCode_(errorCode)
{
}

void RaiseLastOSError(const std::string& context) { throw EOSError(errno, context); }

std::string ReasonOf(const Exception& error)
{
    // Only the errno text, leaving out the path carried in the message.
    if (const auto* os = dynamic_cast<const EOSError*>(&error)) return std::strerror(os->ErrorCode());
    return error.Message();
}
