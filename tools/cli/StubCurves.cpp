// Stand-in for the curves command while its implementation is not in the tree.
#include <cstdio>

#include "tools/cli/Commands.h"

namespace rqcli {

int RunCurves(int, char**, FILE*, FILE* err) {
    std::fputs("ressoquarian-cli: the curves command is not built into this program\n", err);
    return 2;
}

}  // namespace rqcli
