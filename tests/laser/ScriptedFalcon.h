/*
 * Plays a laser device over HTTP for VeltraLaserFrame::run and reports what the driver asked of
 * it. Requests reach answer, which replies from a small model: a deadline up to which the device
 * is busy, and a tray height. The driver learns of progress only by polling that model, and the
 * test reads the request log afterwards through paths and stateGapsAfter.
 */
#pragma once

#include "LaserDriverRecorder.h"
#include "laser/VeltraLaserFrameDriver.h"
#include "laser/fakes/FakeFalcon.h"
#include "laser/transport/VeltraLaserHttp.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

/** A Falcon A1C whose actions keep it busy for a while after they are started. */
struct ScriptedFalcon
{
    using Reply = FakeFalcon::Reply;

    ScriptedFalcon()
    {
        /* Set in the constructor's body, when every member that answer reads has been built. */
        falcon.setHandler ([this] (const FakeFalcon::Request& r) { return answer (r); });
    }

    Reply answer (const FakeFalcon::Request& r)
    {
        /* Held for the whole reply, and the time is read once, so each answer sees one consistent
           moment. */
        const std::lock_guard<std::mutex> guard (lock);
        const double now = nowMs();
        auto json = [] (const std::string& body) { return Reply::json (body); };
        if (r.path == "/system/getDeviceModel")
            return json ("{\"errorcode\":0,\"payload\":{\"deviceModel\":\"" + model + "\"}}");
        if (r.path == "/work/state")
            return json ("{\"errorcode\":0,\"payload\":{\"state\":" + std::to_string (now < busyUntil ? busyState : 2) + "}}");
        if (r.path == "/work/start" || r.path == "/work/preview" || r.path == "/work/probe")
        {
            /* The device turns busy whatever startReply says, so a test can pair a refusing reply
               with a busy state. */
            busyUntil = now + actionMs;
            return json (startReply);
        }
        /* A stop gets the plain success reply below either way; only the state reads that follow
           show whether it took effect. */
        if (r.path == "/work/stop" && stopHonoured)
            busyUntil = 0.0;
        if (r.path == "/work/getWorkArea")
            return json (R"({"errorcode":0,"payload":{"area":"150*150*148mm"}})");
        if (r.path == "/work/mpos")
            return json ("{\"errorcode\":0,\"payload\":{\"mpos\":\"<10.000,20.000," + std::to_string (now < busyUntil ? trayFrom : trayZ)
                         + ",0.000>\"}}");
        if (r.path == "/work/Jog")
        {
            const auto body = juce::JSON::parse (juce::String (r.body));
            /* The old height must be kept before the new one is added. A Jog of 5 from 30 reads 30
               for 300 ms, then 35. */
            trayFrom = trayZ;
            trayZ += (double) body.getProperty ("distance", 0.0);
            busyUntil = now + 300.0;
            return json (R"({"errorcode":0})");
        }
        return json (R"({"errorcode":0})");
    }

    std::vector<std::string> paths() const
    {
        std::vector<std::string> seen;
        /* Repeats in a row collapse into one entry, so the length of a polling phase does not
           change the result. */
        for (const auto& r : falcon.requests())
            if (seen.empty() || seen.back() != r.method + " " + r.path)
                seen.push_back (r.method + " " + r.path);
        return seen;
    }

    /** Times between consecutive state reads that follow the given request. */
    std::vector<double> stateGapsAfter (const std::string& path) const
    {
        std::vector<double> gaps;
        const auto requests = falcon.requests();
        bool after = false;
        double last = -1.0;
        for (const auto& r : requests)
        {
            if (r.path == path) { after = true; continue; }
            /* Reading ends at the first request that is not a state read. Reads at 100, 350 and
               600 ms give the gaps 250 and 250; a single read gives none. */
            if (! after) continue;
            if (r.path != "/work/state") break;
            if (last >= 0.0) gaps.push_back (r.timeMs - last);
            last = r.timeMs;
        }
        return gaps;
    }

    VeltraLaserFrame::Update run (const VeltraLaserFrame::Plan& plan, bool autoFocus = false)
    {
        VeltraLaserFrame::run (plan, [] { return false; }, recorder.callback(),
                               VeltraLaserHttp::requestFunctionFor (falcon.endpoint()), autoFocus);
        return recorder.finished();
    }

    static double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    FakeFalcon falcon;
    LaserDriverRecorder recorder;
    std::mutex lock;
    std::string model = "Creality Falcon A1C";
    std::string startReply = R"({"errorcode":0,"payload":{"result":0}})";
    /* Only answer takes the lock, so set these plain fields before run starts. */
    double actionMs = 1200.0;
    int busyState = 8;
    double busyUntil = 0.0, trayZ = 30.0, trayFrom = 30.0;
    /** Whether "/work/stop" ends the running action; off, a stop is never confirmed. */
    std::atomic<bool> stopHonoured { false };
};
