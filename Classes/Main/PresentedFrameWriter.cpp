#include "Classes/Main/PresentedFrameWriter.h"

#include "Classes/Main/PlayerCommandLine.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <unistd.h>

#include <cstdio>

PresentedFrameWriter::PresentedFrameWriter(const std::string& program, const std::string& folder)
    : m_Program(program)
    , m_Folder(folder)
    , m_Stopping(false)
    , m_Failures(0)
{
    m_Thread = std::thread(&PresentedFrameWriter::Run, this);
}

PresentedFrameWriter::~PresentedFrameWriter()
{
    Finish();
}

void PresentedFrameWriter::Take(GLPresentedFrame&& frame, uint64_t runNumber)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Waiting.size() < kMaxWaitingFrames || m_Stopping; });
    if (m_Stopping)
        return;
    m_Waiting.emplace_back(std::move(frame), runNumber);
    m_Changed.notify_all();
}

size_t PresentedFrameWriter::Finish()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
    return m_Failures;
}

void PresentedFrameWriter::Write(GLPresentedFrame& frame, uint64_t runNumber)
{
    // The frame is kept top row first: its view starts at the bottom row and
    // steps up. Every row by the one filter: a third of the time the
    // encoder's choice per row takes, for files of about the same size.
    const ImageReference image = TopRowFirstImageView(frame.width, frame.height, kTexFormatRGBA32, frame.pixels.data());
    const std::string path = AppendPathName(m_Folder, PresentedFrameFileName(runNumber));
    if (!WriteImageAsPNGFile(image, path, kPNGFilterSub))
    {
        // What part of it was written is no frame: the folder holds whole frames only.
        unlink(path.c_str());
        std::fprintf(stderr, "%s: cannot write %s\n", m_Program.c_str(), path.c_str());
        ++m_Failures;
    }
    RecyclePresentedFramePixels(std::move(frame.pixels));
}

void PresentedFrameWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return !m_Waiting.empty() || m_Stopping; });
        if (m_Waiting.empty())
            return;
        std::pair<GLPresentedFrame, uint64_t> taken = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        m_Changed.notify_all();
        lock.unlock();
        Write(taken.first, taken.second);
        lock.lock();
    }
}
