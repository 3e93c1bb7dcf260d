#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "velmora/CommandLine.h"
#include "velmora/ExtensionList.h"
#include "velmora/RunOptions.h"

namespace velmora::cli {
namespace {

struct Parsed {
    std::optional<Request> request;
    int exitStatus = -1;
    std::string out;
    std::string err;
};

Parsed ParseArguments(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "velmora");
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    CommandLine commandLine("/opt/velmora/libvelmoramapi.so");
    Parsed parsed;
    try {
        parsed.request = commandLine.Parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& error) {
        std::ostringstream out, err;
        parsed.exitStatus = commandLine.Exit(error, out, err);
        parsed.out = out.str();
        parsed.err = err.str();
    }
    return parsed;
}

// Files for options that must name existing files.
struct TempFiles {
    TempFiles() {
        std::ofstream(password) << "pw\n";
        std::ofstream(authority) << "";
    }
    ~TempFiles() {
        std::filesystem::remove(password);
        std::filesystem::remove(authority);
    }
    std::string password = std::filesystem::temp_directory_path() / ("velmora-pw-" + std::to_string(::getpid()));
    std::string authority = std::filesystem::temp_directory_path() / ("velmora-ca-" + std::to_string(::getpid()));
};

TEST(CommandLine, SaveTakesEveryOptionOfTheDialog) {
    const Parsed parsed = ParseArguments({"save", "--mailbox", "mail", "--folder", "Inbox/Sub", "--subfolders", "-t",
                                          "/home/me/Attachments", "--remove", "--replace", "body", "--extensions",
                                          "pdf, doc", "--min-size", "2147483647", "--inline-images", "--if-exists", "ASK",
                                          "--no-folder-dirs", "--store-settings", "--without-mapi"});
    ASSERT_TRUE(parsed.request) << parsed.err;
    const Request& request = *parsed.request;
    EXPECT_EQ(request.operation, Operation::Save);
    EXPECT_EQ(request.mailbox, "mail");
    EXPECT_EQ(request.folder, "Inbox/Sub");
    EXPECT_EQ(request.subFolders, true);
    EXPECT_EQ(request.targetDirectory, "/home/me/Attachments");
    EXPECT_EQ(request.remove, true);
    EXPECT_EQ(request.replaceMode, 1);
    EXPECT_EQ(request.extensions, u".pdf;.doc");
    EXPECT_EQ(request.minimumSizeKb, 2147483647);
    EXPECT_EQ(request.inlineImages, true);
    EXPECT_EQ(request.ifExists, 2);
    EXPECT_EQ(request.folderDirectories, false);
    EXPECT_TRUE(request.storeSettings);
    EXPECT_TRUE(request.withoutMapi);
}

TEST(CommandLine, OptionsLeftOutStayAbsentForTheStoredSettings) {
    const Parsed parsed = ParseArguments({"save", "--mailbox", "mail"});
    ASSERT_TRUE(parsed.request) << parsed.err;
    const Request& request = *parsed.request;
    EXPECT_EQ(request.folder, "");
    EXPECT_FALSE(request.subFolders || request.targetDirectory || request.remove || request.replaceMode ||
                 request.extensions || request.minimumSizeKb || request.inlineImages || request.ifExists ||
                 request.folderDirectories);
    EXPECT_FALSE(request.storeSettings);
    EXPECT_EQ(ParseArguments({"save", "--mailbox", "m", "--extensions", ""}).request->extensions, u"");
}

TEST(CommandLine, ChoicesMapOntoTheStoredNumbers) {
    const std::vector<std::pair<std::string, int>> replace = {{"link", 0}, {"Body", 1}, {"none", 2}};
    for (const auto& [word, number] : replace) {
        EXPECT_EQ(ParseArguments({"save", "--mailbox", "m", "--replace", word}).request->replaceMode, number) << word;
    }
    const std::vector<std::pair<std::string, int>> existing = {{"rename", 0}, {"overwrite", 1}, {"ask", 2}};
    for (const auto& [word, number] : existing) {
        EXPECT_EQ(ParseArguments({"save", "--mailbox", "m", "--if-exists", word}).request->ifExists, number) << word;
    }
}

TEST(CommandLine, SwitchesAndTheirOpposites) {
    const Parsed off = ParseArguments({"save", "--mailbox", "m", "--no-remove", "--no-subfolders",
                                       "--no-inline-images", "--folder-dirs"});
    ASSERT_TRUE(off.request) << off.err;
    EXPECT_EQ(off.request->remove, false);
    EXPECT_EQ(off.request->subFolders, false);
    EXPECT_EQ(off.request->inlineImages, false);
    EXPECT_EQ(off.request->folderDirectories, true);

    const Parsed both = ParseArguments({"save", "--mailbox", "m", "--remove", "--no-remove"});
    EXPECT_FALSE(both.request);
    EXPECT_EQ(both.exitStatus, 2);
    EXPECT_NE(both.err.find("--remove excludes --no-remove"), std::string::npos) << both.err;
}

TEST(CommandLine, OtherOperations) {
    const Parsed reintroduce =
        ParseArguments({"reintroduce", "--mailbox", "m", "--no-delete-files", "cur/1:2,S", "new/2"});
    ASSERT_TRUE(reintroduce.request) << reintroduce.err;
    EXPECT_EQ(reintroduce.request->operation, Operation::Reintroduce);
    EXPECT_EQ(reintroduce.request->deleteFiles, false);
    EXPECT_EQ(reintroduce.request->messages, (std::vector<std::string>{"cur/1:2,S", "new/2"}));

    const Parsed reroot = ParseArguments({"reroot", "--mailbox", "m", "--old-root", "/a", "--new-root", "/b"});
    ASSERT_TRUE(reroot.request) << reroot.err;
    EXPECT_EQ(reroot.request->operation, Operation::ReRoot);
    EXPECT_EQ(reroot.request->oldRoot, "/a");
    EXPECT_EQ(reroot.request->newRoot, "/b");
    EXPECT_FALSE(ParseArguments({"reroot", "--mailbox", "m", "--new-root", "/b"}).request->oldRoot);

    const Parsed install = ParseArguments({"install"});
    ASSERT_TRUE(install.request) << install.err;
    EXPECT_EQ(install.request->operation, Operation::Install);
    EXPECT_EQ(install.request->providerPath, "/opt/velmora/libvelmoramapi.so");
}

TEST(CommandLine, UsageErrorsExitWithTwoAndSayWhy) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "A subcommand is required"},
        {{"save"}, "--mailbox is required"},
        {{"save", "--mailbox", "m", "--min-size", "abc"}, "Invalid minimum size \"abc\""},
        {{"save", "--mailbox", "m", "--min-size", "10KB"}, "Invalid minimum size \"10KB\""},
        {{"save", "--mailbox", "m", "--min-size", "-5"},
         "Invalid minimum size \"-5\": give a whole number of KB from 0 to 2147483647"},
        {{"save", "--mailbox", "m", "--min-size", "2147483648"}, "from 0 to 2147483647"},
        {{"save", "--mailbox", "m", "--to", "   "}, "--to: A directory name of blanks names no directory"},
        {{"save", "--mailbox", "m", "-t", ""}, "A directory name of blanks"},
        {{"reroot", "--mailbox", "m", "--new-root", " \t "}, "--new-root: A directory name of blanks"},
        {{"reroot", "--mailbox", "m", "--old-root", "  ", "--new-root", "/srv"}, "--old-root: A directory name"},
        {{"save", "--mailbox", "m", "--replace", "shortcut"}, "--replace"},
        {{"save", "--mailbox", "m", "--folder", "Inbox", "cur/1"}, "excludes"},
        {{"reroot", "--mailbox", "m"}, "--new-root is required"},
        {{"install", "--provider", "/no/such/library.so"}, "/no/such/library.so"},
    };
    for (const auto& [arguments, expected] : cases) {
        const Parsed parsed = ParseArguments(arguments);
        EXPECT_FALSE(parsed.request);
        EXPECT_EQ(parsed.exitStatus, 2);
        EXPECT_NE(parsed.err.find(expected), std::string::npos) << parsed.err;
    }
}

TEST(CommandLine, AnImapAccountIsAMailboxWhosePasswordNeverComesFromTheCommandLine) {
    TempFiles files;
    const Parsed account = ParseArguments({"reintroduce", "--mailbox", "imaps://me%40example.org@mail.example.org/",
                                           "--folder", "INBOX", "--password-file", files.password, "--ca-file",
                                           files.authority});
    ASSERT_TRUE(account.request) << account.err;
    EXPECT_EQ(account.request->passwordFile, files.password);
    EXPECT_EQ(account.request->caFile, files.authority);
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"save", "--mailbox", "imap://me:secret@host/", "--to", "x"}, "password"},
        {{"save", "--mailbox", "imap://me@host/INBOX", "--to", "x"}, "--folder"},
        {{"save", "--mailbox", "imap://me@host:0/", "--to", "x"}, "port"},
        {{"save", "--mailbox", "imap://me@host/", "--to", "x", "host/cur/1:2,S"}, "message files"},
        {{"save", "--mailbox", "mail", "--to", "x", "--password-file", files.password}, "only for an IMAP account"},
        {{"save", "--mailbox", "mail", "--to", "x", "--ca-file", files.authority}, "only for an IMAP account"},
    };
    for (const auto& [arguments, why] : refused) {
        const Parsed parsed = ParseArguments(arguments);
        EXPECT_EQ(parsed.exitStatus, 2) << arguments[2];
        EXPECT_NE(parsed.err.find(why), std::string::npos) << parsed.err;
        EXPECT_EQ(parsed.err.find("secret"), std::string::npos) << parsed.err;
    }
}

TEST(CommandLine, HelpAndVersionExitWithZero) {
    const Parsed help = ParseArguments({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("reintroduce"), std::string::npos);
    EXPECT_NE(help.out.find("Z:\\home\\me\\Attachments"), std::string::npos);
    const Parsed saveHelp = ParseArguments({"save", "--help"});
    EXPECT_EQ(saveHelp.exitStatus, 0);
    EXPECT_NE(saveHelp.out.find("--no-remove for the opposite"), std::string::npos);
    EXPECT_EQ(ParseArguments({"--version"}).exitStatus, 0);
}

TEST(ExtensionList, NormalisedAsTheDialogDoes) {
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"pdf, doc", u".pdf;.doc"}, {u"PDF", u".PDF"},         {u"pdf;d", u".pdf;.d"},
        {u"", u""},                  {u"   ", u""},             {u"*.pdf, *.doc", u".pdf;.doc"},
        {u"*.*", u"."},              {u" .txt ", u".txt"},       {u"doc,xls", u".doc;.xls"},
        {u"p d f", u".pdf"},         {u"pdf;;doc", u".pdf;.;.doc"}};
    for (const auto& [typed, stored] : cases) EXPECT_EQ(NormaliseExtensionList(typed), stored);
}

TEST(ErrorText, PeriodAppendedUnlessTheMessageEndsInPunctuation) {
    EXPECT_EQ(ErrorText(u"No folder selected"), u"No folder selected.");
    EXPECT_EQ(ErrorText(u"Error moving file from a to b."), u"Error moving file from a to b.");
    EXPECT_EQ(ErrorText(u"Stop!"), u"Stop!");
    EXPECT_EQ(ErrorText(u"(see above)"), u"(see above)");
    EXPECT_EQ(ErrorText(u"ends in a blank "), u"ends in a blank ");
    EXPECT_EQ(ErrorText(u"Z:\\dir\\"), u"Z:\\dir\\.");
    EXPECT_EQ(ErrorText(u""), u"");
}

}  // namespace
}  // namespace velmora::cli
