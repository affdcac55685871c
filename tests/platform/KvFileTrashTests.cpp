#include <gtest/gtest.h>

#include "platform/KvFileTrash.h"
#include "support/VeltraTestSupport.h"

#include <cstdlib>

// GIO reads XDG_DATA_HOME once per process, and each test runs in a process of its own:
// the Trash is put beside the file so both lie on one drive.
TEST (KvFileTrash, MovesAFileIntoTheTrashWithItsRestoreRecord)
{
    const auto root = VeltraTest::freshFolder ("trash-home");
    const auto data = root.getChildFile ("data");
    ASSERT_TRUE (data.createDirectory().wasOk());
    ::setenv ("XDG_DATA_HOME", data.getFullPathName().toRawUTF8(), 1);

    const auto shape = root.getChildFile ("Star shape.svg");
    ASSERT_TRUE (shape.replaceWithText ("<svg/>"));

    EXPECT_TRUE (KvFileTrash::system().moveToTrash (shape));
    EXPECT_FALSE (shape.exists());

    const auto trash = data.getChildFile ("Trash");
    EXPECT_EQ (trash.getChildFile ("files/Star shape.svg").loadFileAsString(), "<svg/>");
    const auto record = trash.getChildFile ("info/Star shape.svg.trashinfo").loadFileAsString();
    EXPECT_TRUE (record.contains ("[Trash Info]"));
    EXPECT_TRUE (record.contains ("Path=")) << record;
}

TEST (KvFileTrash, AFileThatIsGoneIsNotReportedAsMoved)
{
    const auto root = VeltraTest::freshFolder ("trash-missing");
    ::setenv ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (KvFileTrash::system().moveToTrash (root.getChildFile ("never there.svg")));
}
