// Path texts as design items store them: decoded, written again, decoded again.
#include "VeltraFuzz.h"

#include "design/VeltraPathText.h"
#include "foundation/KvTextDecoding.h"

#include <cstdlib>

int veltraFuzzDesignPathText (const std::uint8_t* data, std::size_t size)
{
    const auto path = pathFromText (stringFromUntrustedUtf8 (data, size));

    // What was decoded writes to a text that decodes again to a path of the same kind.
    const auto again = pathFromText (pathToText (path));
    if (path.isEmpty() != again.isEmpty())
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzDesignPathText)
