#include "vectorize/SubjectModel.h"

#include "platform/KvSubjectModelFile.h"
#include "vectorize/OnnxTensorCheck.h"

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <iostream>

namespace
{
    // Held for the whole of a run: the network is not safe to share between threads.
    juce::CriticalSection subjectModelLock;
    cv::dnn::Net subjectModel;
    juce::String subjectModelFile;
    bool subjectModelLoaded = false;

    std::atomic<int> readCount { 0 };

    /** Runs a step of OpenCV's network code. A damaged model file makes it throw standard
        errors too (a vector of impossible size); those become cv::Exception like its own,
        and only running out of memory passes through. */
    template <typename Step>
    auto openCvStep (Step&& step) -> decltype (step())
    {
        try
        {
            return step();
        }
        catch (const cv::Exception&)
        {
            throw;
        }
        catch (const std::bad_alloc&)
        {
            throw;
        }
        catch (const std::exception& e)
        {
            CV_Error (cv::Error::StsError, e.what());
        }
    }

    void report (const cv::Exception& e)
    {
        std::cout << "AutoSegment exception: " << e.what() << std::endl;
    }

    /** The file's bytes, or nothing when it cannot be read whole or has grown past the
        limit since it was found. */
    bool readModelBytes (const juce::File& file, juce::MemoryBlock& bytes)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;

        const auto read = in.readIntoMemoryBlock (bytes, KvSubjectModelFile::maxBytes + 1);
        return read > 0 && (std::int64_t) read <= KvSubjectModelFile::maxBytes;
    }
}

juce::File findModelFile (const char* name)
{
    if (name == nullptr || *name == 0)
        return {};

    return KvSubjectModelFile::find (juce::String (name) + ".onnx");
}

cv::dnn::Net SubjectModel::readNetwork (const void* bytes, size_t size)
{
    const auto verdict = OnnxTensorCheck::examine (bytes, size);

    if (verdict == OnnxTensorCheck::Verdict::tooLarge)
        CV_Error (cv::Error::StsNoMem, "the model asks for a tensor larger than 64 MB");

    if (verdict != OnnxTensorCheck::Verdict::usable)
        CV_Error (cv::Error::StsParseError, "the model file is damaged: a tensor holds other values than its shape declares");

    auto network = openCvStep ([bytes, size] { return cv::dnn::readNetFromONNX (static_cast<const char*> (bytes), size); });

    if (! network.empty())
    {
        network.setPreferableBackend (cv::dnn::DNN_BACKEND_OPENCV);
        network.setPreferableTarget (cv::dnn::DNN_TARGET_CPU);
    }

    return network;
}

bool SubjectModel::predict (cv::dnn::Net& network, const KvImageRgbaBytes& image, KvImageAlphaByte& mask)
{
    const int width = image.getWidth(), height = image.getHeight();
    if (width < 1 || height < 1 || mask.getWidth() != width || mask.getHeight() != height)
        return false;

    cv::Mat rgb (height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
    {
        const auto* src = image.rowPointer (y);
        auto* dst = rgb.ptr<uchar> (y);

        for (int x = 0; x < width; ++x, src += 4, dst += 3)
        {
            dst[0] = src[1];
            dst[1] = src[2];
            dst[2] = src[3];
        }
    }

    cv::Mat resized, input;
    cv::resize (rgb, resized, cv::Size (inputSide, inputSide), 0.0, 0.0, cv::INTER_LINEAR);
    resized.convertTo (input, CV_32F, 1.0 / 255.0);
    cv::subtract (input, cv::Scalar (0.485, 0.456, 0.406), input);
    cv::multiply (input, cv::Scalar (1.0 / 0.229, 1.0 / 0.224, 1.0 / 0.225), input, 1.0);

    const auto blob = cv::dnn::blobFromImage (input, 1.0, cv::Size(), cv::Scalar(), false, false, CV_32F);
    network.setInput (blob, "", 1.0, cv::Scalar());

    // A multi-output export lists its fused map first; the last layer is a coarse side output.
    const auto output = openCvStep ([&network]
    {
        const auto outputs = network.getUnconnectedOutLayersNames();
        return outputs.empty() ? network.forward() : network.forward (outputs.front());
    });

    if (output.empty() || output.dims < 2 || output.depth() != CV_32F || ! output.isContinuous())
        return false;

    const int rows = output.size[output.dims - 2], cols = output.size[output.dims - 1];
    if (rows < 1 || cols < 1 || (size_t) rows * (size_t) cols > output.total())
        return false;

    const cv::Mat scores (rows, cols, CV_32F, const_cast<float*> (output.ptr<float>()));
    double lowest = 0.0, highest = 0.0;
    cv::minMaxLoc (scores, &lowest, &highest);

    cv::Mat normalised, bytes, sized;
    scores.convertTo (normalised, CV_32F, 1.0 / (highest - lowest + 1e-8), -lowest / (highest - lowest + 1e-8));
    normalised.convertTo (bytes, CV_8U, 255.0);
    cv::resize (bytes, sized, cv::Size (width, height), 0.0, 0.0, cv::INTER_LINEAR);

    for (int y = 0; y < height; ++y)
        std::memcpy (mask.rowPointer (y), sized.ptr<uchar> (y), (size_t) width);

    return true;
}

int SubjectModel::fileReadCount()
{
    return readCount.load();
}

bool autoSegmentSubject (KvImageRgbaBytes* image, KvImageAlphaByte* mask, const char* modelName)
{
    if (image == nullptr || mask == nullptr || image->getWidth() < 1 || image->getHeight() < 1)
        return false;

    const auto file = findModelFile (modelName);
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    const juce::ScopedLock sl (subjectModelLock);

    try
    {
        if (! subjectModelLoaded || path != subjectModelFile)
        {
            juce::MemoryBlock bytes;
            ++readCount;
            if (! readModelBytes (file, bytes))
                return false;

            auto network = SubjectModel::readNetwork (bytes.getData(), bytes.getSize());
            // Only a network that was read replaces the one in use, so a failed read is
            // tried again next time instead of leaving an empty network behind.
            if (network.empty())
                return false;

            subjectModel = network;
            subjectModelFile = path;
            subjectModelLoaded = true;
        }

        return SubjectModel::predict (subjectModel, *image, *mask);
    }
    catch (const cv::Exception& e)
    {
        report (e);
        return false;
    }
}
