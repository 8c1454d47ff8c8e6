// The broker's address as typed, the choice file and the login file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "mqtt/BrokerChoice.h"
#include "tests/e2e/Processes.h"

namespace {

TEST(BrokerChoice, AddressesAreReadOrRefused) {
    struct Case {
        const char* url;
        bool tls;
        const char* host;
        int port;
        const char* prefix;
    };
    const Case cases[] = {
        {"mqtt://broker/hala1/kvt3", false, "broker", 1883, "hala1/kvt3"},
        {"mqtts://broker.local:8884/k", true, "broker.local", 8884, "k"},
        {"mqtts://10.0.0.5/k", true, "10.0.0.5", 8883, "k"},
        {"mqtt://[fe80::1]:1884/k", false, "fe80::1", 1884, "k"},
    };
    const char* const refused[] = {
        "mqtt://broker",
        "mqtt://broker/",  // no prefix
        "mqtt://broker/a/+/b",
        "mqtt://broker/a#",    // wildcards are for subscribers
        "mqtt://broker/a//b",  // an empty level
        "mqtt://broker:0/k",
        "mqtt://broker:65536/k",
        "mqtt://broker:/k",
        "mqtt://user:secret@broker/k",  // a password on the command line
        "http://broker/k",
        "mqtt://[fe80::1/k",
    };
    for (const char* url : refused) {
        std::string why;
        EXPECT_FALSE(mqtt::parseBrokerUrl(url, why)) << url;
        EXPECT_FALSE(why.empty()) << url;
    }
    for (const Case& c : cases) {
        std::string why;
        const auto address = mqtt::parseBrokerUrl(c.url, why);
        ASSERT_TRUE(address) << c.url;
        EXPECT_EQ(address->tls, c.tls) << c.url;
        EXPECT_EQ(address->host, c.host) << c.url;
        EXPECT_EQ(address->port, c.port) << c.url;
        EXPECT_EQ(address->prefix, c.prefix) << c.url;
        // Written back as it is kept, and read again alike.
        EXPECT_EQ(mqtt::parseBrokerUrl(mqtt::brokerUrl(*address), why)->host, c.host);
    }
}

TEST(BrokerChoice, TheChoiceFileKeepsEverythingButThePassword) {
    mqtt::BrokerChoice choice;
    choice.on = true;
    std::string why;
    choice.address = *mqtt::parseBrokerUrl("mqtts://b:8884/h/k", why);
    choice.caFile = "/etc/ca.pem";
    choice.loginFile = "mqtt-login";
    choice.maxPerSecond = 4;
    EXPECT_EQ(mqtt::parseChoice(mqtt::choiceText(choice)), choice);
    // A file edited by hand: what it cannot read is left as the default, and no address is off.
    const auto edited = mqtt::parseChoice("on=1\r\nurl=mqtt://b/k\r\nrate=500\r\njunk\r\n");
    EXPECT_TRUE(edited.on);
    EXPECT_EQ(edited.maxPerSecond, mqtt::defaultMaxPerSecond);
    EXPECT_FALSE(mqtt::parseChoice("on=1\nurl=mqtt://b\n").on);
}

TEST(BrokerChoice, ALoginFileOthersCanReadIsRefused) {
    e2e::TempDir dir;
    const std::string path = dir.file("login");
    ASSERT_TRUE(mqtt::writeLoginFile(path, {"reader", "p@ss word"}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string why;
    const auto login = mqtt::readLoginFile(path, why);
    ASSERT_TRUE(login) << why;
    EXPECT_EQ(login->user, "reader");
    EXPECT_EQ(login->password, "p@ss word");
    for (mode_t mode : {0640, 0604, 0620}) {
        ::chmod(path.c_str(), mode);
        why.clear();
        EXPECT_FALSE(mqtt::readLoginFile(path, why)) << std::oct << mode;
        EXPECT_NE(why.find("chmod 600"), std::string::npos);
    }
    ::chmod(path.c_str(), 0600);
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(mqtt::readLoginFile(dir.file("link"), why));
}

}  // namespace
