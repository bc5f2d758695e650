// The update tests' world: a private user data folder, registry and user
// Config.ini, the update host's addresses under a prefix of the test's own
// on the update stand-in, and replies scripted for that prefix.
#pragma once

#include "core/base/Base64.h"
#include "core/config/AppConfig.h"
#include "core/config/AppContext.h"
#include "core/config/OemConfig.h"
#include "services/ServerUrls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

namespace update_test {

// A scripted reply: status and body.
inline Json::Value Reply(const std::string& body, int status = 200) {
    Json::Value reply;
    reply["status"] = status;
    reply["body_b64"] = Base64Encode(body);
    return reply;
}

class UpdateHost : public testing::Test {
protected:
    void SetUp() override {
        savedUrls_ = ServerUrls;
        savedFolder_ = UserDataFolder;
        savedConfigPath_ = AppConfig.userConfigPath;
        savedLoaded_ = AppConfig.loaded;
        savedOemVersion_ = OemConfig.newVersion;
        UserDataFolder = folder.path();
        AppConfig.userConfigPath = folder.file(L"Config.ini");
        AppConfig.loaded = true;
        OemConfig.newVersion.clear();
        host_ = testing_support::FixtureUrl("update");
        ASSERT_FALSE(host_.empty());
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        prefix = "/t/" + name;
        const std::wstring base = host_ + testing_support::FromUtf8(prefix) + L"/snipvera/";
        ServerUrls.NewVersionUrl = base + L"newversion.htm";
        ServerUrls.PatchVersionUrl = base + L"patchversion.htm";
        ServerUrls.PatchCabUrl = base + L"patch.dll.cab";
        ServerUrls.CdCabUrl = base + L"cd.cab";
        ServerUrls.VersionListUrl = base + L"version.htm";
        ServerUrls.SetupUrl = base + L"SnipveraSetup.exe";
    }
    void TearDown() override {
        ServerUrls = savedUrls_;
        UserDataFolder = savedFolder_;
        AppConfig.userConfigPath = savedConfigPath_;
        AppConfig.loaded = savedLoaded_;
        OemConfig.newVersion = savedOemVersion_;
    }

    // Queues replies for one of the host's files ("newversion.htm", ...).
    void Script(const std::string& file, const std::vector<Json::Value>& replies) {
        Json::Value script;
        script["path"] = prefix + "/snipvera/" + file;
        for (const Json::Value& reply : replies) script["replies"].append(reply);
        testing_support::FixtureCall("update", "POST", "/__script", Json::FastWriter().write(script));
    }
    // A text fetch stops at its first route that reads a non-empty reply;
    // an empty one reaches all four routes.
    void ScriptText(const std::string& file, const std::string& body, int status = 200) {
        Script(file, std::vector<Json::Value>(body.empty() ? 4 : 1, Reply(body, status)));
    }
    // How many requests reached one of the host's files.
    size_t Requests(const std::string& file) {
        const std::string path = prefix + "/snipvera/" + file;
        return testing_support::FixtureRequests("update", [&](const std::string& target) {
                   return target == path;
               }).size();
    }

    testing_support::TempFolder folder;
    testing_support::RegistrySandbox registry;
    std::string prefix;

private:
    ServerUrlTable savedUrls_;
    std::wstring savedFolder_;
    std::wstring savedConfigPath_;
    bool savedLoaded_ = true;
    std::wstring savedOemVersion_;
    std::wstring host_;
};

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace update_test
