// The account and statistics stand-ins as the services tests use them. Each
// test works under a first path segment of its own ("/<suite>.<test>"): the
// ServerUrls entries it uses carry that segment after the host, so it scripts
// and reads only its own requests.
#pragma once

#include "TestSupport.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace services_test {

// "/<suite>.<test>" of the running test.
std::string TestSegment();

// Points every ServerUrls entry of the account and statistics requests at
// the stand-ins, under the test's segment. Hosts: the account stand-in's
// plain port is the client host, its TLS port the service host.
void UseStandIns();

// Queues replies for the requests of `server` whose path (after the test's
// segment) begins with `path`, one reply per request.
void Script(const std::string& server, const std::string& path, const std::vector<Json::Value>& replies);

// Reply descriptions for Script.
Json::Value BodyReply(const std::string& body, int status = 200);
Json::Value CloseReply();
// Announces more bytes than it sends, then closes.
Json::Value ResetReply(const std::string& body);
// `megabytes` MiB of "{" and blanks, in 1 MiB pieces.
Json::Value HugeReply(int megabytes);

// The requests `server` recorded under the test's segment, oldest first.
std::vector<Json::Value> Requests(const std::string& server);

// The checks a recorded request failed at the stand-in, joined; empty when
// it passed them all.
std::string ErrorsOf(const Json::Value& request);

std::string RawOf(const Json::Value& request);
std::string BodyOf(const Json::Value& request);

// "127.0.0.1:<port>" of a port that refuses connections.
std::wstring RefusedHost();

// Uses the registry sandbox, a private user data folder and the language
// files beside the executable; restores ServerUrls and the session after.
class ServiceTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testing_support::RegistrySandbox registry_;
    testing_support::TempFolder folder_;

private:
    std::wstring savedUserData_;
};

}  // namespace services_test
