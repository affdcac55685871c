// Subject model files: the user names any file in the preferences, so the bytes are read
// the way the application reads them (from memory) and, when a network comes out, run
// once on a small picture. OpenCV reports what it refuses as cv::Exception.
#include "VeltraFuzz.h"

#include "vectorize/SubjectModel.h"

#include <cstdlib>

int veltraFuzzVectorizeSubjectModel (const std::uint8_t* data, std::size_t size)
{
    try
    {
        auto network = SubjectModel::readNetwork (data, size);
        if (network.empty())
            return 0;

        KvRetained<KvImageRgbaBytes> image = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (7, 5));
        for (size_t i = 0; i < image->getNumBytes(); ++i)
            image->getPixels()[i] = (std::uint8_t) (i * 37);

        KvRetained<KvImageAlphaByte> mask = KvRetained<KvImageAlphaByte>::adopt (new KvImageAlphaByte (7, 5));
        SubjectModel::predict (network, *image, *mask);
    }
    catch (const cv::Exception&)
    {
    }

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzVectorizeSubjectModel)
