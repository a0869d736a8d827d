#pragma once

#include <Bedrock/Export.hpp>

namespace Bedrock
{
/// Overwrites user names and passwords of addresses ("http://user:password@host") in a program's arguments with "x", so that the
/// list of processes, which every user of the machine can read, no longer shows them. Call at the start of main(), after the
/// arguments were copied. They keep their length.
TAVOLA_EXPORT void overwriteCommandLineSecrets(int argc, char** argv) noexcept;
}
