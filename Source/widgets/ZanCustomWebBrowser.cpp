#include "ZanCustomWebBrowser.h"
#include "ZanResources.h"

#include <algorithm>
#include <filesystem>

#if JUCE_LINUX
 #include <dlfcn.h>
 #include <mutex>
 #include <pthread.h>
 #include <signal.h>
#endif

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <sys/stat.h>
 #include <sys/types.h>
 #include <unistd.h>
 #define CORVALA_POSIX_FOLDERS 1
#else
 #define CORVALA_POSIX_FOLDERS 0
#endif

namespace
{
const char* const kMakerFolder = "Orvanta";
const char* const kProductFolder = "Corvala";
const char* const kContentsFolder = "WebBrowserContents";
const char* const kResourceFallbackFolder = "../../Source/Resources";
const char* const kImageExtensions[] = { ".png", ".jpg", ".jpeg", ".webp", ".gif" };
constexpr int kPageNameDigits = 32;

#if JUCE_LINUX
// The name the framework opens the platform's web view library by.
const char* const kWebViewLibrary = "libwebkit2gtk-4.0.so";
#endif

/** Keeps the platform's web view library loaded for the rest of the process once the framework has loaded it.
    Loading it starts a thread of its script engine (a memory scavenger) that outlives every view; the framework
    unloads the library when it shuts down, and that thread then wakes into unmapped code and crashes the process:
    a host moments after the plug-in is gone, a test program at its exit. */
void keepWebViewLibraryLoaded()
{
   #if JUCE_LINUX
    // Only a library already loaded is kept: one the framework could not open is not loaded here.
    if (auto* handle = ::dlopen (kWebViewLibrary, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
        ::dlclose (handle); // the library stays: the open above marked it never to be unloaded
   #endif
}

#if JUCE_LINUX
// True on a thread while it makes a view: the framework forks the view's helper process from that thread then.
thread_local bool makingView = false;

void endHelperOnTerminate (int)
{
    ::_exit (0);
}

/** Runs in every child forked by this process; in the view's helper alone it makes SIGTERM end the process with a
    normal exit. Destroying a view asks the helper to quit and, when it has not exited a moment later (a busy
    machine), sends SIGTERM and waits until it has *exited*: a helper killed by the signal never counts as exited,
    and the thread destroying the view then spins for ever (a host frozen as it closes a page with a view). */
void prepareViewHelper()
{
    if (! makingView)
        return;

    makingView = false;

    struct sigaction action {};
    action.sa_handler = endHelperOnTerminate;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGTERM, &action, nullptr);

    sigset_t terminate;
    sigemptyset (&terminate);
    sigaddset (&terminate, SIGTERM);
    ::pthread_sigmask (SIG_UNBLOCK, &terminate, nullptr);
}
#endif

/** The view's options; on Linux it also marks this thread as making a view until the constructor's body runs. */
juce::WebBrowserComponent::Options viewOptions()
{
   #if JUCE_LINUX
    // A handler registered from a shared library is removed when the library is unloaded.
    static std::once_flag registered;
    std::call_once (registered, [] { ::pthread_atfork (nullptr, nullptr, prepareViewHelper); });
    makingView = true;
   #endif

    using Options = juce::WebBrowserComponent::Options;
    return Options {}
        .withBackend (Options::Backend::webview2)
        .withWinWebView2Options (Options::WinWebView2 {}.withBackgroundColour (juce::Colours::white));
}

bool isWhiteSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isLineEnd (char c) noexcept { return c == '\n' || c == '\r'; }

bool isSourceChar (char c) noexcept { return c != '"' && c != '>' && c != ' '; }

/** The captured source of an image tag whose "src" starts at `srcPos`: where it begins and ends, and where the
    whole match ends; begin == npos when the text after "src" is not an assignment with a source. */
struct SourceSpan
{
    size_t begin = std::string::npos, end = 0, matchEnd = 0;
};

SourceSpan matchAssignment (const std::string& page, size_t srcPos)
{
    const size_t n = page.size();
    size_t i = srcPos + 3;

    while (i < n && isWhiteSpace (page[i]))
        ++i;

    if (i >= n || page[i] != '=')
        return {};

    const size_t spaceStart = ++i;
    while (i < n && isWhiteSpace (page[i]))
        ++i;

    // The white space after "=" is taken greedily; when what follows cannot start a source, giving back white
    // space one character at a time lets a tab or a line end start it instead (never a space).
    for (size_t take = i + 1; take-- > spaceStart;)
    {
        size_t q = take;
        if (take == i)
            while (q < n && page[q] == '"')
                ++q;

        if (q < n && isSourceChar (page[q]))
        {
            size_t e = q;
            while (e < n && isSourceChar (page[e]))
                ++e;

            size_t m = e;
            while (m < n && page[m] == '"')
                ++m;

            return { q, e, m };
        }
    }

    return {};
}

/** The last "src" of the line that ends at `lineEnd` (and starts after `lineStart`) followed by an assignment
    with a source: the tag's any-character run is greedy and cannot cross a line end. */
std::pair<size_t, SourceSpan> lastSourceOnLine (const std::string& page, size_t lineStart, size_t lineEnd)
{
    if (lineEnd < lineStart + 3)
        return { std::string::npos, {} };

    for (size_t k = page.rfind ("src", lineEnd - 3); k != std::string::npos && k >= lineStart;
         k = (k == 0 ? std::string::npos : page.rfind ("src", k - 1)))
    {
        const auto span = matchAssignment (page, k);
        if (span.begin != std::string::npos)
            return { k, span };
    }

    return { std::string::npos, {} };
}

bool endsWithImageExtension (const juce::String& source)
{
    for (auto* extension : kImageExtensions)
        if (source.endsWithIgnoreCase (extension))
            return true;

    return false;
}

std::string replacementFor (const std::string& source, const ZanCustomWebBrowser::DataLookup& lookup)
{
    const auto text = juce::String::fromUTF8 (source.data(), (int) source.size());
    if (! endsWithImageExtension (text) || ! lookup)
        return source;

    const auto data = lookup (text);
    if (data.isEmpty())
        return source;

    const auto extension = text.fromLastOccurrenceOf (".", false, false);
    return ("data:image/" + extension + ";base64," + juce::Base64::toBase64 (data.getData(), data.getSize())).toStdString();
}

#if CORVALA_POSIX_FOLDERS
/** A folder this user owns, that is no link and that nobody else may write into. */
bool isPrivateFolder (const juce::File& folder, bool fixMode)
{
    const auto path = folder.getFullPathName();
    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return false;

    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;

    return fixMode && ::chmod (path.toRawUTF8(), S_IRWXU) == 0;
}
#endif
} // namespace

//==============================================================================
ZanCustomWebBrowser::ZanCustomWebBrowser()
    : juce::WebBrowserComponent (viewOptions())
{
   #if JUCE_LINUX
    makingView = false;
   #endif
    keepWebViewLibraryLoaded();
}

ZanCustomWebBrowser::~ZanCustomWebBrowser()
{
    removePageFiles();
}

juce::String ZanCustomWebBrowser::resourceNameFor (const juce::String& path)
{
    return ZanResources::mangleResourceName (path.fromLastOccurrenceOf ("/", false, false));
}

juce::MemoryBlock ZanCustomWebBrowser::fileToData (const juce::String& path)
{
    int size = 0;
    if (const char* data = ZanResources::getResource (resourceNameFor (path), size); data != nullptr && size > 0)
        return juce::MemoryBlock (data, (size_t) size);

    // Beside a development build the resources are read from the source tree; a path may name any file below
    // that folder but nothing outside it.
    return ZanResources::readFileBelow (juce::File::getCurrentWorkingDirectory().getChildFile (kResourceFallbackFolder),
                                        path);
}

juce::File ZanCustomWebBrowser::getPageFolder()
{
    // The maker folder carries the user's number: on a shared machine every user has a folder of their own,
    // and nobody can plant links or pages in another user's.
    juce::String maker (kMakerFolder);
#if CORVALA_POSIX_FOLDERS
    maker << "-" << juce::String ((juce::int64) ::geteuid());
#endif

    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (maker)
        .getChildFile (kProductFolder)
        .getChildFile (kContentsFolder);
}

juce::String ZanCustomWebBrowser::getTempPath()
{
    return getPageFolder().getFullPathName() + "/";
}

bool ZanCustomWebBrowser::preparePageFolder()
{
    const auto contents = getPageFolder();
    const auto product = contents.getParentDirectory();
    const auto maker = product.getParentDirectory();

#if CORVALA_POSIX_FOLDERS
    for (const auto& level : { maker, product, contents })
    {
        if (::mkdir (level.getFullPathName().toRawUTF8(), S_IRWXU) != 0 && errno != EEXIST)
            return false;

        if (! isPrivateFolder (level, true))
            return false;
    }

    return true;
#else
    return contents.createDirectory().wasOk();
#endif
}

bool ZanCustomWebBrowser::isPageFileName (const juce::String& fileName)
{
    return fileName.length() == kPageNameDigits + 5 && fileName.endsWith (".html")
           && fileName.substring (0, kPageNameDigits).containsOnly ("0123456789abcdef");
}

void ZanCustomWebBrowser::removePageFiles()
{
    const auto contents = getPageFolder();

#if CORVALA_POSIX_FOLDERS
    for (const auto& level : { contents.getParentDirectory().getParentDirectory(), contents.getParentDirectory(), contents })
        if (! isPrivateFolder (level, false))
            return;

    juce::Array<juce::File> pages;
    for (const auto& entry : juce::RangedDirectoryIterator (contents, false, "*.html", juce::File::findFiles))
        if (isPageFileName (entry.getFile().getFileName()))
            pages.add (entry.getFile());

    for (const auto& page : pages)
    {
        struct stat info {};
        if (::lstat (page.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
            ::unlink (page.getFullPathName().toRawUTF8());
    }

    ::rmdir (contents.getFullPathName().toRawUTF8());
#else
    for (const auto& entry : juce::RangedDirectoryIterator (contents, false, "*.html", juce::File::findFiles))
        if (isPageFileName (entry.getFile().getFileName()) && ! entry.getFile().isSymbolicLink())
            entry.getFile().deleteFile();

    contents.deleteFile();
#endif
}

juce::String ZanCustomWebBrowser::addressForPageFile (const juce::File& pageFile)
{
#if JUCE_LINUX || JUCE_BSD
    // WebKitGTK loads local files only by their file:// address.
    return juce::URL (pageFile).toString (false);
#else
    return pageFile.getFullPathName();
#endif
}

//==============================================================================
std::vector<std::string> ZanCustomWebBrowser::scanImageSources (const std::string& page)
{
    std::vector<std::string> sources;
    const size_t n = page.size();
    size_t from = 0;

    // The answer for one line is the same for every tag on it, so each line is worked out once.
    size_t cachedLineEnd = std::string::npos;
    std::pair<size_t, SourceSpan> cached { std::string::npos, {} };

    while (from < n)
    {
        const size_t tag = page.find ("<img", from);
        if (tag == std::string::npos)
            break;

        size_t lineEnd = tag + 4;
        while (lineEnd < n && ! isLineEnd (page[lineEnd]))
            ++lineEnd;

        if (lineEnd != cachedLineEnd)
        {
            size_t lineStart = tag;
            while (lineStart > 0 && ! isLineEnd (page[lineStart - 1]))
                --lineStart;

            cachedLineEnd = lineEnd;
            cached = lastSourceOnLine (page, lineStart, lineEnd);
        }

        // At least one character must lie between "<img" and "src".
        if (cached.first == std::string::npos || cached.first < tag + 5)
        {
            from = lineEnd;
            continue;
        }

        const auto& span = cached.second;
        sources.push_back (page.substr (span.begin, span.end - span.begin));
        from = span.matchEnd;
    }

    return sources;
}

std::string ZanCustomWebBrowser::inlineImages (const std::string& page, const DataLookup& lookup)
{
    std::vector<std::string> distinct;
    for (auto& source : scanImageSources (page))
        if (std::find (distinct.begin(), distinct.end(), source) == distinct.end())
            distinct.push_back (source);

    // Each source is replaced at its first occurrence in the page. Longer sources are placed first, and no
    // source is placed inside another's text, so a source that is part of another cannot cut into it.
    std::stable_sort (distinct.begin(), distinct.end(),
                      [] (const std::string& a, const std::string& b) { return a.size() > b.size(); });

    struct Placement
    {
        size_t position, length;
        const std::string* source;
    };
    std::vector<Placement> placements;

    for (auto& source : distinct)
    {
        for (size_t at = page.find (source); at != std::string::npos; at = page.find (source, at + 1))
        {
            const bool overlaps = std::any_of (placements.begin(), placements.end(), [&] (const Placement& p)
                                               { return at < p.position + p.length && p.position < at + source.size(); });
            if (! overlaps)
            {
                placements.push_back ({ at, source.size(), &source });
                break;
            }
        }
    }

    std::sort (placements.begin(), placements.end(),
               [] (const Placement& a, const Placement& b) { return a.position < b.position; });

    std::string result;
    result.reserve (page.size());
    size_t cursor = 0;

    for (auto& placement : placements)
    {
        result.append (page, cursor, placement.position - cursor);
        result += replacementFor (*placement.source, lookup);
        cursor = placement.position + placement.length;
    }

    result.append (page, cursor, std::string::npos);
    return withCrLfLineEnds (result);
}

std::string ZanCustomWebBrowser::withCrLfLineEnds (const std::string& text)
{
    std::string result;
    result.reserve (text.size() + text.size() / 16);

    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\r')
        {
            result += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
        else if (c == '\n')
        {
            result += "\r\n";
        }
        else
        {
            result += c;
        }
    }

    return result;
}

//==============================================================================
void ZanCustomWebBrowser::loadFromResources (const juce::String& resourcePath)
{
    const auto data = fileToData (resourcePath);
    const std::string page = data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());

    if (! preparePageFolder())
    {
        // A folder that someone else could tamper with is neither written nor shown.
        goToURL ("about:blank");
        return;
    }

    const auto pageFile = getPageFolder().getChildFile (juce::Uuid().toString() + ".html");
    const auto text = inlineImages (page, fileToData);

    pageFile.create();
    if (! text.empty())
        pageFile.replaceWithData (text.data(), text.size());

    goToURL (addressForPageFile (pageFile));
}
