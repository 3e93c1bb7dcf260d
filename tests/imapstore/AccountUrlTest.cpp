// Account URLs as the command line gives them: what is taken, what is
// refused, and one name for one account however it is spelt.
#include <gtest/gtest.h>

#include "imapstore/AccountUrl.h"

namespace {

using imapstore::AccountUrl;

AccountUrl Parsed(const std::string& text) {
    std::string reason;
    auto url = AccountUrl::Parse(text, reason);
    EXPECT_TRUE(url) << text << ": " << reason;
    return url.value_or(AccountUrl{});
}

std::string Refusal(const std::string& text) {
    std::string reason;
    EXPECT_FALSE(AccountUrl::Parse(text, reason)) << text;
    return reason;
}

TEST(AccountUrls, SchemesPortsUsersAndHostsAreTakenApart) {
    const AccountUrl plain = Parsed("imap://me@mail.example.org/");
    EXPECT_FALSE(plain.implicitTls);
    EXPECT_EQ(plain.user, "me");
    EXPECT_EQ(plain.host, "mail.example.org");
    EXPECT_EQ(plain.port, 143);
    const AccountUrl secure = Parsed("IMAPS://Me@Mail.Example.ORG");
    EXPECT_TRUE(secure.implicitTls);
    EXPECT_EQ(secure.port, 993);
    EXPECT_EQ(secure.user, "Me");  // user names may be case-sensitive; host names are not
    EXPECT_EQ(secure.host, "mail.example.org");
    EXPECT_EQ(Parsed("imap://me%40example.org@[::1]:10143/").user, "me@example.org");
    EXPECT_EQ(Parsed("imap://me%40example.org@[::1]:10143/").host, "::1");
    EXPECT_EQ(Parsed("imap://me%40example.org@[::1]:10143/").port, 10143);
    EXPECT_EQ(Parsed("imap://a@b:65535").port, 65535);
    EXPECT_EQ(Parsed("imap://a@b@c/").user, "a@b");  // the last @ ends the user
}

TEST(AccountUrls, WhatCannotBeAnAccountIsRefusedWithTheReason) {
    EXPECT_NE(Refusal("imap://me:secret@host/").find("password"), std::string::npos);
    EXPECT_NE(Refusal("imap://me@host/INBOX").find("--folder"), std::string::npos);
    EXPECT_NE(Refusal("imap://host/").find("user"), std::string::npos);
    EXPECT_NE(Refusal("imap://@host/").find("user"), std::string::npos);
    EXPECT_NE(Refusal("imap://me;AUTH=GSSAPI@host/").find("logging in"), std::string::npos);
    for (const char* port : {"0", "65536", "99999999999", "12a", "", "-1"}) {
        EXPECT_NE(Refusal(std::string("imap://me@host:") + port + "/").find("port"), std::string::npos) << port;
    }
    for (const char* host : {"ho st", "host_name", "-host", ".host", "h\xc3\xa9st", ""}) {
        EXPECT_NE(Refusal(std::string("imap://me@") + host + "/").find("host"), std::string::npos) << host;
    }
    EXPECT_NE(Refusal("imap://me@[::1/").find("bracket"), std::string::npos);
    EXPECT_NE(Refusal("imap://me@[no:address]/").find("IPv6"), std::string::npos);
    EXPECT_NE(Refusal("imap://me@[::1]x/").find("IPv6"), std::string::npos);
    // Escapes that are broken, or that would put a line break into the
    // LOGIN command or the lock's name.
    for (const char* user : {"me%4", "me%zz", "me%", "me%0d%0aLOGOUT", "me%00"}) {
        EXPECT_FALSE(Refusal(std::string("imap://") + user + "@host/").empty()) << user;
    }
    EXPECT_FALSE(Refusal("pop://me@host/").empty());
    EXPECT_FALSE(AccountUrl::LooksLikeOne("/home/me/Mail"));
    EXPECT_FALSE(AccountUrl::LooksLikeOne("imap"));
    EXPECT_TRUE(AccountUrl::LooksLikeOne("Imaps://"));
}

TEST(AccountUrls, OneAccountHasOneNameHoweverItIsWritten) {
    const std::string name = Parsed("imap://me%40example.org@mail.example.org/").Text();
    EXPECT_EQ(name, "imap://me%40example.org@mail.example.org:143/");
    EXPECT_EQ(Parsed("IMAP://me@example.org@MAIL.example.org:143").Text(), name);
    EXPECT_NE(Parsed("imaps://me%40example.org@mail.example.org/").Text(), name);
    EXPECT_NE(Parsed("imap://Me%40example.org@mail.example.org/").Text(), name);
    EXPECT_EQ(Parsed("imap://a@[::1]:1/").Text(), "imap://a@[::1]:1/");
    // What the user name holds is escaped in the name, never a path separator.
    EXPECT_EQ(Parsed("imap://a%2F..%2Fb@h/").Text(), "imap://a%2F..%2Fb@h:143/");
}

TEST(AccountUrls, OnlyTheLoopbackCountsAsThisMachine) {
    for (const char* host : {"127.0.0.1", "127.8.9.10", "[::1]", "localhost"}) {
        EXPECT_TRUE(Parsed(std::string("imap://me@") + host + "/").OnLoopback()) << host;
    }
    for (const char* host : {"128.0.0.1", "10.0.0.1", "127.example.org", "localhost.example.org", "[::2]",
                             "[::ffff:127.0.0.1]"}) {
        EXPECT_FALSE(Parsed(std::string("imap://me@") + host + "/").OnLoopback()) << host;
    }
}

}  // namespace
