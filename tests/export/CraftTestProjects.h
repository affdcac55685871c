#pragma once

#include "ExportTestProject.h"

/** The small projects the craft export tests share: a 100 x 150 mm document with two sheets,
    "Sky" over the whole inset page and "Tree" a smaller one above it. */
namespace CraftTest
{
    inline void addTwoSheets (ExportTestProject& project)
    {
        project.addPlainSheet ("Sky");
        project.addSheet ("Tree", ExportTest::rectangle (30, 40, 40, 70), ExportTest::rectangle (40, 60, 10, 10));
    }
}
