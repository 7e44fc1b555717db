/*
 * Tests ZanCustomWebBrowser's static helpers, its page folder handling and a live view. The pure
 * helpers (resource names, image source scanning, inlining images as base64 data URIs, page file
 * names and addresses) are checked against tables of cases. Folder tests run under ScratchTemp,
 * which points TMPDIR at a scratch folder so getTempPath, preparePageFolder and removePageFiles
 * act only there. Resource lookups run under ScratchResources, which changes the working
 * directory. Tests that need the platform web view skip when there is no display, and the last
 * test spawns a probe program through runBounded. Both scratch helpers restore the environment in
 * their destructors, so each must live for the whole test.
 */
#include "ZanCustomWebBrowser.h"
#include "WidgetTestHelpers.h"
#include "support/RequireOrSkip.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child gets this process's environment, including a TMPDIR changed
// by ScratchTemp.
extern char** environ;

namespace
{
/** Points the temporary folder at a scratch folder of its own for the life of a test. */
struct ScratchTemp
{
    // The existing TMPDIR is saved before it is overwritten so the destructor can restore it.
    // Because root is initialized before this body runs, its unique name is chosen inside the real
    // temporary folder, not inside the scratch one.
    ScratchTemp()
    {
        if (const char* old = std::getenv ("TMPDIR"))
            previous = old, hadPrevious = true;
        root.createDirectory();
        ::setenv ("TMPDIR", root.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchTemp()
    {
        // TMPDIR is restored before root is deleted so later code never sees a path to a folder
        // that is gone.
        if (hadPrevious)
            ::setenv ("TMPDIR", previous.c_str(), 1);
        else
            ::unsetenv ("TMPDIR");
        // false tells JUCE not to follow symbolic links, so links planted by the tests are removed
        // without touching their targets.
        root.deleteRecursively (false);
    }

    // These paths depend on TMPDIR at call time, so they point inside root only while this object
    // is alive. makerFolder is two levels above the page folder: the per-user folder whose name
    // carries the effective user id.
    juce::File pageFolder() const { return juce::File (ZanCustomWebBrowser::getTempPath()); }
    juce::File makerFolder() const { return pageFolder().getParentDirectory().getParentDirectory(); }

    // Declared first so it is initialized before the fields that depend on it.
    juce::File root { juce::File::createTempFile ("webview-scratch") };
    std::string previous;
    bool hadPrevious = false;
};

/** Runs a test from a working folder two levels below a scratch folder, so resources are found in its source
    tree fallback, "<scratch>/Source/Resources/". */
struct ScratchResources
{
    // createDirectory also creates the missing parents, so root, root/build and root/Source exist
    // afterwards. The old working directory is saved before the switch so the destructor can
    // return to it.
    ScratchResources()
    {
        work.createDirectory();
        resources.createDirectory();
        previous = juce::File::getCurrentWorkingDirectory();
        work.setAsCurrentWorkingDirectory();
    }

    ~ScratchResources()
    {
        // The working directory is restored before root is deleted so the process is never left
        // inside a removed folder.
        previous.setAsCurrentWorkingDirectory();
        root.deleteRecursively (false);
    }

    // root is declared before work and resources because both are built from it.
    juce::File root { juce::File::createTempFile ("webview-resources") };
    juce::File work { root.getChildFile ("build/run") };
    juce::File resources { root.getChildFile ("Source/Resources") };
    juce::File previous;
};

/** A 2 x 2 PNG image's bytes, made here so no binary file is needed. */
juce::MemoryBlock makePng (juce::Colour colour)
{
    // The last argument clears the new image before it is filled. Each test colour gives different
    // PNG bytes, so a comparison shows which image was inlined.
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

std::string dataUri (const char* extension, const juce::MemoryBlock& data)
{
    // Builds the expected form "data:image/<extension>;base64,<payload>", with the extension
    // exactly as written: logo.PNG gives "image/PNG".
    return "data:image/" + std::string (extension) + ";base64," + juce::Base64::toBase64 (data.getData(), data.getSize()).toStdString();
}

/** Images of a synthetic page: a.png, ba.png, logo.PNG and photo.jpg exist, everything else does not. */
struct SyntheticImages
{
    // Matching is exact and case-sensitive, and an empty block stands for a missing image.
    // icon.svg returns real bytes, yet the inlining test expects it left alone, so its extension
    // and not its data keeps it out.
    juce::MemoryBlock operator() (const juce::String& path) const
    {
        if (path == "a.png") return a;
        if (path == "ba.png") return ba;
        if (path == "logo.PNG") return logo;
        if (path == "photo.jpg") return photo;
        if (path == "icon.svg") return a;
        return {};
    }

    juce::MemoryBlock a = makePng (juce::Colours::red), ba = makePng (juce::Colours::green),
                      logo = makePng (juce::Colours::blue), photo = makePng (juce::Colours::white);
};
} // namespace

// Each expected name is the last path part with hyphens removed and dots turned into underscores:
// "a/b/c-d.png" gives "cd_png", and "dir/" has no last part, so it gives an empty name.
TEST (ZanCustomWebBrowser, ResourceNamesComeFromTheLastPartOfThePath)
{
    struct Case { const char* path; const char* name; };
    for (auto c : { Case { "pages/help.htm", "help_htm" }, Case { "my-page.old.html", "mypage_old_html" },
                    Case { "a/b/c-d.png", "cd_png" }, Case { "plain", "plain" }, Case { "dir/", "" } })
        EXPECT_EQ (ZanCustomWebBrowser::resourceNameFor (c.path), juce::String (c.name)) << c.path;
}

// Per the cases, each line (split on LF or CRLF) yields only its last src value. Only lowercase
// "<img" followed by whitespace on the same line counts. Whitespace, newlines included, may
// surround "=". Double quotes are stripped but single quotes are kept. The value ends at
// whitespace or ">". "src" must be an attribute followed by "=", not just text inside a value.
TEST (ZanCustomWebBrowser, ImageScanFindsTheLastSourceOfEachTagLine)
{
    struct Case { std::string page; std::vector<std::string> sources; };
    const std::vector<Case> cases {
        { "<img src=\"a.png\">", { "a.png" } },
        { "<p><img class=\"x\" src=\"a.png\" alt=\"\"></p>", { "a.png" } },
        { "<img src=\"a.png\"><img src=\"b.png\">", { "b.png" } },
        { "<img src=\"a.png\">\n<img src=\"b.png\">\r\n<img src=\"c.png\">", { "a.png", "b.png", "c.png" } },
        { "<img src='a.png'>", { "'a.png'" } },
        { "<IMG SRC=\"a.png\">", {} },
        { "<img  src =  \"x.gif\" >", { "x.gif" } },
        { "<img src=a.png alt=x>", { "a.png" } },
        { "<img src=\"\"a.png\"\">", { "a.png" } },
        { "<imgsrc=\"a.png\">", {} },
        { "<img\nsrc=\"a.png\">", {} },
        { "<img\r\nsrc=\"a.png\">", {} },
        { "<img src=\n\"a.png\">", { "a.png" } },
        { "<img src= >", {} },
        { "<img src=\"a b.png\">", { "a" } },
        { "<img alt=\"src\" title=\"x\">", {} },
        { "", {} },
    };

    for (auto& c : cases)
        EXPECT_EQ (ZanCustomWebBrowser::scanImageSources (c.page), c.sources) << c.page;
}

// Each 400000-character tag stays on one line; the second has "src" only as a value, so exactly
// one source is found. The 20000 unclosed tags also share one line, so the last-source-per-line
// rule leaves one entry.
TEST (ZanCustomWebBrowser, ImageScanCopesWithVeryLongLines)
{
    const std::string filler (400000, 'x');
    const std::string page = "<img " + filler + " src=\"a.png\"> <img " + filler + " title=\"src\">";
    EXPECT_EQ (ZanCustomWebBrowser::scanImageSources (page), (std::vector<std::string> { "a.png" }));

    std::string manyTags;
    for (int i = 0; i < 20000; ++i)
        manyTags += "<img src=x";
    EXPECT_EQ (ZanCustomWebBrowser::scanImageSources (manyTags).size(), 1u);
}

// Per the cases, the first occurrence of each known source text anywhere in the page is replaced,
// even inside an earlier href. Lines are rejoined with CRLF, lone CR included. SVG, missing
// images, single-quoted values and uppercase tags are left unchanged.
TEST (ZanCustomWebBrowser, InliningReplacesFirstOccurrencesOfKnownImages)
{
    const SyntheticImages images;
    const auto a = dataUri ("png", images.a);

    struct Case { std::string page, expected; };
    const std::vector<Case> cases {
        { "<img src=\"a.png\">", "<img src=\"" + a + "\">" },
        // The same source twice: inlined once, at its first occurrence.
        { "<img src=\"a.png\">\n<img src=\"a.png\">", "<img src=\"" + a + "\">\r\n<img src=\"a.png\">" },
        // A link to the image before the tag takes the data; the tag keeps its reference.
        { "<a href=\"a.png\">x</a>\n<img src=\"a.png\">", "<a href=\"" + a + "\">x</a>\r\n<img src=\"a.png\">" },
        { "<img src='a.png'>", "<img src='a.png'>" },
        { "<IMG src=\"a.png\">", "<IMG src=\"a.png\">" },
        { "<img src=\"logo.PNG\">", "<img src=\"" + dataUri ("PNG", images.logo) + "\">" },
        { "<img src=\"photo.jpg\">", "<img src=\"" + dataUri ("jpg", images.photo) + "\">" },
        { "<img src=\"icon.svg\">", "<img src=\"icon.svg\">" },
        { "<img src=\"missing.png\">", "<img src=\"missing.png\">" },
        { "a\nb\r\nc\rd\n\n", "a\r\nb\r\nc\r\nd\r\n\r\n" },
        { "", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (ZanCustomWebBrowser::inlineImages (c.page, images), c.expected) << c.page;
}

// "a.png" is the tail of "ba.png", so a blind first-occurrence replace of "a.png" could land
// inside the first tag. The expected output has each image inlined in its own tag.
TEST (ZanCustomWebBrowser, SourceInsideAnotherSourceDoesNotCorruptIt)
{
    const SyntheticImages images;
    const std::string page = "<img src=\"ba.png\">\n<img src=\"a.png\">";
    const auto result = ZanCustomWebBrowser::inlineImages (page, images);
    EXPECT_EQ (result, "<img src=\"" + dataUri ("png", images.ba) + "\">\r\n<img src=\"" + dataUri ("png", images.a) + "\">");

    // The inlined bytes decode back to the image.
    const auto begin = result.find ("base64,") + 7;
    // The payload runs from just after "base64," (7 characters) to the closing double quote.
    // Decoding it must give back exactly ba's bytes and a loadable image.
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, result.substr (begin, result.find ('"', begin) - begin)));
    EXPECT_EQ (decoded.getMemoryBlock(), images.ba);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (decoded.getData(), decoded.getDataSize()).isValid());
}

// A page file name must be exactly 32 lowercase hex digits followed by ".html". Uppercase digits,
// 31 digits, ".htm" or a leading dot each disqualify it.
TEST (ZanCustomWebBrowser, PageFileNamesAndAddresses)
{
    struct Case { const char* name; bool page; };
    for (auto c : { Case { "0123456789abcdef0123456789abcdef.html", true }, Case { "0123456789ABCDEF0123456789abcdef.html", false },
                    Case { "0123456789abcdef0123456789abcde.html", false }, Case { "0123456789abcdef0123456789abcdef.htm", false },
                    Case { "notes.txt", false }, Case { ".0123456789abcdef0123456789abcdef.html", false } })
        EXPECT_EQ (ZanCustomWebBrowser::isPageFileName (c.name), c.page) << c.name;

    const juce::File page ("/tmp/some folder/0123456789abcdef0123456789abcdef.html");
    EXPECT_EQ (ZanCustomWebBrowser::addressForPageFile (page), "file:///tmp/some%20folder/0123456789abcdef0123456789abcdef.html");
}

// The expected path is under the scratch TMPDIR, in a per-user folder named with the effective
// user id, then two fixed folders, ending with a slash.
TEST (ZanCustomWebBrowser, PageFolderIsPrivateToTheUser)
{
    ScratchTemp temp;
    const auto path = ZanCustomWebBrowser::getTempPath();
    EXPECT_TRUE (path.startsWith (temp.root.getFullPathName() + "/"));
    EXPECT_TRUE (path.endsWith ("/Orvanta-" + juce::String ((int) ::geteuid()) + "/Corvala/WebBrowserContents/")) << path;

    ASSERT_TRUE (ZanCustomWebBrowser::preparePageFolder());
    EXPECT_TRUE (temp.pageFolder().isDirectory());
    struct stat info {};
    ASSERT_EQ (::stat (temp.makerFolder().getFullPathName().toRawUTF8(), &info), 0);
    // Only the permission bits are compared: the per-user folder must be owner-only (0700).
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // A folder left open to others is closed again before use.
    ::chmod (temp.makerFolder().getFullPathName().toRawUTF8(), 0777);
    ASSERT_TRUE (ZanCustomWebBrowser::preparePageFolder());
    ASSERT_EQ (::stat (temp.makerFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // Changing a folder's owner needs root, so the foreign-owner case runs only when the tests run
    // as root.
    if (::geteuid() == 0)
    {
        // Somebody else's folder under our name is never used.
        ASSERT_EQ (::chown (temp.makerFolder().getFullPathName().toRawUTF8(), 4242, 4242), 0);
        EXPECT_FALSE (ZanCustomWebBrowser::preparePageFolder());
    }
}

// The per-user folder path is made a symbolic link to a tree outside the scratch area that holds a
// valid-looking page file. preparePageFolder must refuse it, and removePageFiles must not delete
// through it.
TEST (ZanCustomWebBrowser, PlantedLinkIsNeitherUsedNorFollowedWhenDeleting)
{
    ScratchTemp temp;
    const auto victim = temp.root.getChildFile ("victim");
    const auto victimPage = victim.getChildFile ("Corvala/WebBrowserContents/0123456789abcdef0123456789abcdef.html");
    ASSERT_TRUE (victimPage.create().wasOk());
    ASSERT_TRUE (victim.createSymbolicLink (temp.makerFolder(), true));

    EXPECT_FALSE (ZanCustomWebBrowser::preparePageFolder());
    ZanCustomWebBrowser::removePageFiles();
    EXPECT_TRUE (victimPage.existsAsFile());
}

// Page files are named from a Uuid's string form, which matches the page file name pattern.
// notes.txt and a link named like a page file both stay, and outside.html must survive.
TEST (ZanCustomWebBrowser, RemovingPagesDeletesOnlyThisProgramsPageFiles)
{
    ScratchTemp temp;
    ASSERT_TRUE (ZanCustomWebBrowser::preparePageFolder());
    const auto folder = temp.pageFolder();
    const auto outside = temp.root.getChildFile ("outside.html");
    ASSERT_TRUE (outside.create().wasOk());

    const auto page1 = folder.getChildFile (juce::Uuid().toString() + ".html");
    const auto page2 = folder.getChildFile (juce::Uuid().toString() + ".html");
    const auto notes = folder.getChildFile ("notes.txt");
    const auto link = folder.getChildFile ("0123456789abcdef0123456789abcdef.html");
    for (auto& file : { page1, page2, notes })
        ASSERT_TRUE (file.create().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    ZanCustomWebBrowser::removePageFiles();
    EXPECT_FALSE (page1.exists());
    EXPECT_FALSE (page2.exists());
    EXPECT_TRUE (notes.existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (folder.isDirectory()) << "a folder holding other files stays";

    // Once only page files were left, the second removal deletes the page folder itself but keeps
    // its parent.
    notes.deleteFile();
    link.deleteFile();
    ZanCustomWebBrowser::removePageFiles();
    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (folder.getParentDirectory().isDirectory());
}

// fileToData finds the resources through the working-directory fallback. Paths that stay inside
// the resource folder after ".." are read. Escaping "..", absolute paths, links leading out,
// folders, empty paths and missing files all yield empty data.
TEST (ZanCustomWebBrowser, ResourceFallbackReadsOnlyBelowTheResourceFolder)
{
    ScratchResources scratch;
    ASSERT_TRUE (scratch.resources.getChildFile ("zz-test-page.htm").replaceWithText ("page"));
    // create() makes the "sub" folder first; "Source" already exists because ScratchResources
    // created Source/Resources.
    ASSERT_TRUE (scratch.resources.getChildFile ("sub/zz-inner.htm").create().wasOk());
    ASSERT_TRUE (scratch.resources.getChildFile ("sub/zz-inner.htm").replaceWithText ("inner"));
    ASSERT_TRUE (scratch.root.getChildFile ("Source/zz-secret.txt").replaceWithText ("secret"));
    ASSERT_TRUE (scratch.root.getChildFile ("Source/zz-secret.txt").createSymbolicLink (scratch.resources.getChildFile ("zz-link.txt"), true));

    struct Case { juce::String path; const char* content; };
    for (auto c : { Case { "zz-test-page.htm", "page" }, Case { "sub/zz-inner.htm", "inner" },
                    Case { "sub/../zz-test-page.htm", "page" }, Case { "../zz-secret.txt", "" },
                    Case { "sub/../../zz-secret.txt", "" }, Case { "zz-link.txt", "" },
                    Case { scratch.root.getChildFile ("Source/zz-secret.txt").getFullPathName(), "" },
                    Case { "sub", "" }, Case { "", "" }, Case { "zz-none.htm", "" } })
        EXPECT_EQ (ZanCustomWebBrowser::fileToData (c.path).toString(), juce::String (c.content)) << c.path;
}

namespace
{
/** The web view with its page loads recorded. */
struct RecordingWebBrowser : ZanCustomWebBrowser
{
    // Every reported address is kept in order, so the test can wait for one address among others
    // such as a blank start page.
    void pageFinishedLoading (const juce::String& url) override { finished.add (url); }
    juce::StringArray finished;
};
} // namespace

// Loading a resource page must write exactly one page file with the image inlined and CRLF line
// ends. The view must then report that file's address, and destroying the browser must delete the
// file.
TEST (ZanCustomWebBrowserWindow, ShowsTheInlinedPageAndRemovesItWhenDestroyed)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the platform's web view needs a display");

    // ScratchTemp is declared first so it is destroyed last, after the working directory has been
    // restored.
    ScratchTemp temp;
    ScratchResources scratch;
    ASSERT_TRUE (scratch.resources.getChildFile ("zz-smoke.htm")
                     .replaceWithText ("<html><body>\n<p>Smoke</p>\n<img src=\"zz-smoke.png\">\n</body></html>\n"));
    const auto png = makePng (juce::Colours::orange);
    ASSERT_TRUE (scratch.resources.getChildFile ("zz-smoke.png").replaceWithData (png.getData(), png.getSize()));

    WidgetTest::TestWindow window (320, 240);
    auto browser = std::make_unique<RecordingWebBrowser>();
    browser->setBounds (0, 0, 320, 240);
    window.addAndMakeVisible (*browser);
    browser->loadFromResources ("zz-smoke.htm");

    // The search is not recursive and matches only "*.html" in the page folder itself.
    const auto pages = temp.pageFolder().findChildFiles (juce::File::findFiles, false, "*.html");
    ASSERT_EQ (pages.size(), 1);
    EXPECT_TRUE (ZanCustomWebBrowser::isPageFileName (pages[0].getFileName()));
    const auto written = pages[0].loadFileAsString();
    EXPECT_TRUE (written.contains (juce::String (dataUri ("png", png))));
    EXPECT_TRUE (written.contains ("<p>Smoke</p>\r\n"));

    // The view may report a blank start page first; the page file follows under its file:// address.
    const auto address = ZanCustomWebBrowser::addressForPageFile (pages[0]);
    EXPECT_TRUE (address.startsWith ("file:///"));
    EXPECT_TRUE (WidgetTest::pumpUntil ([&] { return browser->finished.contains (address); }))
        << "loaded: " << browser->finished.joinIntoString (", ");

    // The browser is destroyed explicitly while TMPDIR still points at the scratch folder, so the
    // deletion can be checked before ScratchTemp removes everything.
    browser.reset();
    EXPECT_FALSE (pages[0].exists());
}

namespace
{
/** How a program ended: whether it finished within the bound (else it was killed), its wait status, and what it
    wrote on its standard output and error. */
struct ProgramRun
{
    // false means the bound passed and the program was killed; status is the raw value from
    // waitpid, read with the W macros.
    bool finished = false;
    int status = 0;
    juce::String output;
};

/** Runs a program with its output in `outputFile`, killing it when it has not finished within `boundMs`. */
ProgramRun runBounded (const std::vector<std::string>& arguments, const juce::File& outputFile, int boundMs)
{
    // The child opens the output file (mode 0600) as standard output first, then copies it onto
    // standard error. This order sends both streams to the same file.
    ProgramRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    // The pointers borrow from arguments, which outlives the spawn. posix_spawn needs a
    // null-terminated array and does not search PATH, so the first argument must be a path.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    pid_t child = 0;
    const int spawned = ::posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // posix_spawn returns an error number rather than setting errno. In that case finished stays
    // false and only the message is set.
    if (spawned != 0)
    {
        run.output = "could not start " + juce::String (arguments[0]);
        return run;
    }

    // Polls without blocking every 20 ms until the child is reaped or the deadline passes; a 1000
    // ms bound gives about 50 polls.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
    while (! run.finished && juce::Time::getMillisecondCounter() < deadline)
        if (::waitpid (child, &run.status, WNOHANG) == child)
            run.finished = true;
        else
            juce::Thread::sleep (20);

    // After SIGKILL the child is reaped with a blocking wait, retried on EINTR, so no zombie is
    // left and status records the kill.
    if (! run.finished)
    {
        ::kill (child, SIGKILL);
        while (::waitpid (child, &run.status, 0) < 0 && errno == EINTR) {}
    }

    // Read only after the child has ended, so everything it wrote is in the file.
    run.output = outputFile.loadFileAsString();
    return run;
}
} // namespace

// For each helper case, the probe runs in a separate process. It must end within the patient
// bound, exit normally rather than by a signal, and exit with 0. Exit code 2 means the library
// could not be opened, so the test skips.
TEST (ZanCustomWebBrowser, ItsLibraryOutlivesTheFrameworkSoAProcessThatUsedItExitsCleanly)
{
    CORVALA_REQUIRE_OR_SKIP (WidgetTest::hasDisplay(), "the platform's web view needs a display");

    // The framework unloads the web view library when it shuts down, while the library's script engine still has
    // a thread waiting to run: a process that used a view must keep the library, or that thread crashes it.
    // Destroying a view waits for its helper process to quit and terminates one that is slow to: the view must be
    // gone as soon as the helper is, not wait on it for ever.
    constexpr int unavailable = 2;
    struct Case
    {
        const char* helper;
        std::vector<std::string> arguments;
    };

    for (const auto& c : { Case { "quick to quit", { CORVALA_WEBVIEW_EXIT_PROBE } },
                           Case { "slow to quit", { CORVALA_WEBVIEW_EXIT_PROBE, "--slow-helper" } } })
    {
        // A fresh ScratchTemp per case gives the child its own TMPDIR through the inherited
        // environment, and keeps its output file in that scratch folder.
        ScratchTemp temp;
        const auto run = runBounded (c.arguments, temp.root.getChildFile ("probe-output.txt"), TestSupport::patientWaitMs);
        ASSERT_TRUE (run.finished) << "a helper " << c.helper << ": the process did not finish: " << run.output;
        // gtest evaluates the streamed message only when the assertion fails, so WTERMSIG is read
        // only for a status that did not come from a normal exit.
        ASSERT_TRUE (WIFEXITED (run.status)) << "a helper " << c.helper << ": ended by signal "
                                             << WTERMSIG (run.status) << ": " << run.output;
        // Checked after the two assertions above, which guarantee that WEXITSTATUS reads a normal
        // exit.
        CORVALA_REQUIRE_OR_SKIP (WEXITSTATUS (run.status) != unavailable, "the platform's web view library could not be opened");
        EXPECT_EQ (WEXITSTATUS (run.status), 0) << "a helper " << c.helper << ": unloaded with the framework: " << run.output;
    }
}
