#pragma once
// Writes presented frames as PNG files (Classes/Main/PlayerCommandLine.h
// names them) on a thread of its own, in the order they were taken: the
// presenting thread only hands each frame over. A few frames wait at most;
// taking one beyond them waits for the writer, so a slow disk cannot fill
// memory.
#include "Platform/GL/GLPresentedFrames.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class PresentedFrameWriter
{
public:
    // Into the folder; a frame that cannot be written is named on stderr
    // after the program's name, and what part of its file was written goes.
    PresentedFrameWriter(const std::string& program, const std::string& folder);
    // Finishes.
    ~PresentedFrameWriter();
    PresentedFrameWriter(const PresentedFrameWriter&) = delete;
    PresentedFrameWriter& operator=(const PresentedFrameWriter&) = delete;

    // The frame's file is named by its number in the run. Its pixels go back
    // to the presents once written. Nothing after Finish.
    void Take(GLPresentedFrame&& frame, uint64_t runNumber);
    // Writes every frame taken and ends the thread; answers how many could
    // not be written. Later calls do nothing more.
    size_t Finish();

private:
    enum { kMaxWaitingFrames = 4 };

    void Write(GLPresentedFrame& frame, uint64_t runNumber);
    void Run();

    const std::string m_Program;
    const std::string m_Folder;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::pair<GLPresentedFrame, uint64_t> > m_Waiting;
    bool m_Stopping;
    size_t m_Failures;
    std::thread m_Thread;
};
