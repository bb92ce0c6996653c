// A job file mapped onto the stand-in programmer's job settings.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "SimHost.h"

namespace nandjob {

// A job file the runner cannot use; the message names the file (and the
// line and column, where there are some) and the problem.
struct JobFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Operation { PowerUp, IdCheck, BlankCheck, Erase, Program, Verify, Read, PowerDown };

// The job file's name of an operation.
const char* OperationName(Operation op);

struct Job {
    std::string fileName;
    std::string imagePath;  // resolved against the job file's folder
    // Each socket's starting contents (a dump as nandjob writes it), or empty.
    std::string contentsPaths[4];
    std::vector<Operation> operations;
    sim::JobConfig config;  // the image is filled by LoadJobFile
};

// Maps a job file's text; relative image paths are taken from baseDir. The
// image is not read.
Job ParseJob(const std::string& text, const std::string& fileName, const std::string& baseDir);

// Reads the job file, its image and the sockets' starting contents.
Job LoadJobFile(const std::string& path);

// The device's geometry, from the device tables.
u32 DeviceBlocks();
u32 PagesPerBlock();
u32 MainBytes();
u32 PageBytes();
u32 BlockBytes();

}  // namespace nandjob
