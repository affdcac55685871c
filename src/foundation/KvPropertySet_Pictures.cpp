#include "foundation/KvPropertySet.h"

// The set lists no pictures yet. These are the four places where picture lists join
// a set's copying, lifetime and XML form; the binary form never carries them.

void KvPropertySet::copyPicturesFrom (const KvPropertySet&)
{
}

void KvPropertySet::releasePictures()
{
}

void KvPropertySet::storePicturesAsEntries()
{
}

void KvPropertySet::takePicturesFromEntries()
{
}
