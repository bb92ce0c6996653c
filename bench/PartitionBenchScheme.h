// Partition schemes on the whole 4096-block, 16-bit device for the
// benchmarks: sixteen partitions of 256 blocks, 230 of them data, four
// sockets with four bad blocks a partition.
#pragma once
#include <cstdio>
#include <memory>

#include "BadBlockMgr.h"
#include "Programmer.h"
#include "ose.h"

// The device and its bad blocks; the partitions come with the job.
struct BenchDeviceScheme {
    static const u32 kPagesPerBlock = 64;
    std::unique_ptr<sim::Programmer> prog;
    BadBlockMgr* scheme = nullptr;

    BenchDeviceScheme(u32 id, sim::JobConfig job) {
        job.features["Bad block handling type"] = sim::FeatureValue::Number(id);
        prog = std::make_unique<sim::Programmer>(std::move(job));
        lm_static_init();
        LM_Phapi::LMRegisterAPI(&prog->host);
        BadBlockMgr::BB_SCHEME_PARAMS p{};
        p.dev_blocks = 4096;
        p.img_blocks = 4096;
        p.pages_per_blk = kPagesPerBlock;
        p.blk_bad_max = 80;
        p.mainarea_sz = 1024;
        p.spare_sz = 32;
        p.flashapi_p = &prog->host;
        p.data_width = 16;
        scheme = BadBlockMgr::Construct(&p, nullptr);
        scheme->Initialize();
        scheme->NewDevicesNotify();
        for (u32 b = 1; b < 4096; b += 64) scheme->ReportBadBlock(0x0F, b);
    }
    ~BenchDeviceScheme() { scheme->DeleteObj(); }
};

// The gap-form schemes, partitions given as QMP block ranges.
struct PartitionBenchScheme : BenchDeviceScheme {
    explicit PartitionBenchScheme(u32 id, sim::JobConfig job = {})
        : BenchDeviceScheme(id, WithPartitions(std::move(job))) {}

    static sim::JobConfig WithPartitions(sim::JobConfig job) {
        for (u32 j = 0; j < 16; ++j) {
            char name[48];
            const u32 values[3] = {256 * j, 256 * j + 255, 230};
            const char* what[3] = {"Start", "End", "Length"};
            for (int w = 0; w < 3; ++w) {
                snprintf(name, sizeof name, "QMP Partition %u %s", j + 1, what[w]);
                job.features[name] = sim::FeatureValue::Number(values[w]);
            }
        }
        return job;
    }
};
