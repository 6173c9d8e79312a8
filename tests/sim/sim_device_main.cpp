// quillon-sim-device: a simulated serial device for trying the program without
// hardware. See CSimDevice.h for what it answers.
//   quillon-sim-device --link PATH [--stream LINES_PER_SECOND | --plot LINES_PER_SECOND] [--transcript FILE]
// Prints "ready <pty>" once PATH leads to the device; SIGINT or SIGTERM ends
// it and removes PATH.
#include "CSimDevice.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
volatile bool Stop = false;

void OnSignal(int)
{
    Stop = true;
}

int Usage()
{
    std::fprintf(stderr, "usage: quillon-sim-device --link PATH [--stream LINES_PER_SECOND | --plot LINES_PER_SECOND]"
                         " [--transcript FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    std::string link;
    unsigned stream = 0;
    CSimDevice::StreamKind kind = CSimDevice::StreamKind::Telemetry;
    const char* transcriptPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        const bool plot = !std::strcmp(argv[i], "--plot");
        if (!std::strcmp(argv[i], "--link") && hasValue) {
            link = argv[++i];
        } else if ((plot || !std::strcmp(argv[i], "--stream")) && hasValue) {
            stream = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
            kind = plot ? CSimDevice::StreamKind::Plot : CSimDevice::StreamKind::Telemetry;
        } else if (!std::strcmp(argv[i], "--transcript") && hasValue) {
            transcriptPath = argv[++i];
        } else {
            return Usage();
        }
    }
    if (link.empty())
        return Usage();

    std::FILE* transcript = nullptr;
    if (transcriptPath && !(transcript = std::fopen(transcriptPath, "wb"))) {
        std::perror(transcriptPath);
        return 1;
    }
    struct sigaction action
    {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int status = 0;
    {
        CSimDevice device(link, transcript);
        if (device.Plug()) {
            std::printf("ready %s\n", device.GetNearEnd().c_str());
            std::fflush(stdout);
            device.SetStreamRate(stream, kind);
            device.Run(Stop);
        } else {
            status = 1;
        }
    }
    if (transcript)
        std::fclose(transcript);
    return status;
}
