#include "EditorWindow.h"
#include "VstPlugin.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/record.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
int xErrors = 0;

int countXError (Display*, XErrorEvent* error)
{
    ++xErrors;
    std::fprintf (stderr, "X error %d on request %d.%d for resource 0x%lx\n", (int) error->error_code,
                  (int) error->request_code, (int) error->minor_code, (unsigned long) error->resourceid);
    return 0;
}

void automateSeen (int index, float value)
{
    std::printf ("automate %d %.6f\n", index, (double) value);
    std::fflush (stdout);
}

//==============================================================================
// A PNG writer with stored (uncompressed) deflate blocks: enough for screenshots, and no library needed.
uint32_t crc32Of (const unsigned char* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian (std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((unsigned char) (v >> shift));
}

void putChunk (std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    putBigEndian (out, (uint32_t) data.size());
    std::vector<unsigned char> typed (type, type + 4);
    typed.insert (typed.end(), data.begin(), data.end());
    out.insert (out.end(), typed.begin(), typed.end());
    putBigEndian (out, crc32Of (typed.data(), typed.size()));
}

bool writePng (const std::string& path, int width, int height, const std::vector<unsigned char>& rgb)
{
    std::vector<unsigned char> raw;
    raw.reserve ((size_t) height * ((size_t) width * 3 + 1));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back (0);
        raw.insert (raw.end(), rgb.begin() + (long) y * width * 3, rgb.begin() + (long) (y + 1) * width * 3);
    }

    std::vector<unsigned char> z { 0x78, 0x01 };
    for (size_t pos = 0; pos < raw.size() || pos == 0;)
    {
        const size_t n = std::min<size_t> (65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z.push_back (last ? 1 : 0);
        z.push_back ((unsigned char) (n & 0xff));
        z.push_back ((unsigned char) (n >> 8));
        z.push_back ((unsigned char) (~n & 0xff));
        z.push_back ((unsigned char) ((~n >> 8) & 0xff));
        z.insert (z.end(), raw.begin() + (long) pos, raw.begin() + (long) (pos + n));
        pos += n;
        if (last)
            break;
    }
    uint32_t a = 1, b = 0;
    for (auto c : raw)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian (z, (b << 16) | a);

    std::vector<unsigned char> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<unsigned char> header;
    putBigEndian (header, (uint32_t) width);
    putBigEndian (header, (uint32_t) height);
    header.insert (header.end(), { 8, 2, 0, 0, 0 });
    putChunk (png, "IHDR", header);
    putChunk (png, "IDAT", z);
    putChunk (png, "IEND", {});

    FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite (png.data(), 1, png.size(), f) == png.size();
    return std::fclose (f) == 0 && ok;
}

/** A pixel of an image taken from the screen, as 0xRRGGBB. */
unsigned long rgbOf (const XImage& image, unsigned long p)
{
    const auto channel = [p] (unsigned long mask) { return (p & mask) >> __builtin_ctzl (mask); };
    return (channel (image.red_mask) << 16) | (channel (image.green_mask) << 8) | channel (image.blue_mask);
}

bool screenshot (Display* display, Window window, const std::string& path)
{
    XWindowAttributes attributes {};
    if (! XGetWindowAttributes (display, window, &attributes))
        return false;
    XImage* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;

    std::vector<unsigned char> rgb ((size_t) attributes.width * (size_t) attributes.height * 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const unsigned long colour = rgbOf (*image, XGetPixel (image, x, y));
            auto* out = &rgb[((size_t) y * (size_t) attributes.width + (size_t) x) * 3];
            out[0] = (unsigned char) (colour >> 16);
            out[1] = (unsigned char) (colour >> 8);
            out[2] = (unsigned char) colour;
        }
    XDestroyImage (image);
    return writePng (path, attributes.width, attributes.height, rgb);
}

/** The colour of one pixel of the window as 0xRRGGBB; 0 outside it. */
unsigned long pixelAt (Display* display, Window window, int x, int y)
{
    XWindowAttributes attributes {};
    if (! XGetWindowAttributes (display, window, &attributes) || x < 0 || y < 0 || x >= attributes.width
        || y >= attributes.height)
        return 0;
    XImage* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    const unsigned long rgb = rgbOf (*image, XGetPixel (image, 0, 0));
    XDestroyImage (image);
    return rgb;
}

//==============================================================================
/** The windows below `parent` (at any depth) that carry this process's id, as the framework marks its windows. */
int countWindowsOfThisProcess (Display* display, Window parent, Atom pidAtom)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree (display, parent, &root, &parentOfParent, &children, &count))
        return 0;

    int found = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                &remaining, &data) == Success && data != nullptr)
        {
            if (format == 32 && items == 1 && *reinterpret_cast<unsigned long*> (data) == (unsigned long) getpid())
                ++found;
            XFree (data);
        }
        found += countWindowsOfThisProcess (display, children[i], pidAtom);
    }

    if (children != nullptr)
        XFree (children);
    return found;
}

//==============================================================================
/** Counts the answers (replies and errors) the X server sends to the editor's own connection. Each is a question
    the editor asked and waited for, and while it waits the display library reads everything else the server had
    sent it, input included, off the connection into its own queue, where a framework that reads only when the
    connection has new data does not look. The answers to pointer queries are also counted apart: the framework's
    tooltip window asks where the pointer is on timers of its own, on every page, a few times a second. Counted by
    the server's RECORD extension on two connections of this host's own, so the host's own questions (screenshots,
    pixels) are not among them. */
class XAnswerCounter
{
public:
    ~XAnswerCounter() { stop(); }

    /** Starts counting for the client that made `window` (any resource of it names the client); false when the
        server cannot record. */
    bool start (Window window)
    {
        stop();
        control = XOpenDisplay (nullptr);
        data = XOpenDisplay (nullptr);
        int major = 0, minor = 0;
        if (control == nullptr || data == nullptr || ! XRecordQueryVersion (control, &major, &minor))
            return stop();

        XRecordRange* range = XRecordAllocRange();
        if (range == nullptr)
            return stop();
        range->core_requests = { 1, 127 };
        range->ext_requests = { { 128, 255 }, { 0, 65535 } };
        range->core_replies = { 1, 127 };
        range->ext_replies = { { 128, 255 }, { 0, 65535 } };
        range->errors = { 0, 255 };
        XRecordClientSpec client = window;
        context = XRecordCreateContext (control, 0, &client, 1, &range, 1);
        XFree (range);
        XSync (control, False);
        if (context == 0 || ! XRecordEnableContextAsync (data, context, countAnswer, (XPointer) this))
            return stop();
        return true;
    }

    bool isCounting() const { return data != nullptr; }

    /** Takes in what the server has recorded so far; false when not counting. The editor runs on this thread, so
        every question it asked has been answered; once the server has answered a question of this host's too, it
        has sent on what it recorded before. */
    bool update()
    {
        if (data == nullptr)
            return false;
        XSync (control, False);
        XRecordProcessReplies (data);
        return true;
    }

    long answers = 0, pointerAnswers = 0;

private:
    bool stop()
    {
        if (context != 0)
        {
            XRecordDisableContext (control, context);
            XRecordFreeContext (control, context);
            XSync (control, False);
            context = 0;
        }
        for (auto* display : { data, control })
            if (display != nullptr)
                XCloseDisplay (display);
        data = control = nullptr;
        return false;
    }

    static void countAnswer (XPointer closure, XRecordInterceptData* recorded)
    {
        auto& self = *reinterpret_cast<XAnswerCounter*> (closure);
        // The server handles one request of a client at a time, so an answer comes straight after the request it
        // answers; the only requests recorded are pointer queries. What comes from the server besides replies and
        // errors are events, which nobody waited for.
        if (recorded->category == XRecordFromClient)
        {
            self.pointerQueryAsked = recorded->data[0] == X_QueryPointer;
        }
        else if (recorded->category == XRecordFromServer && recorded->data_len > 0
                 && (recorded->data[0] == X_Reply || recorded->data[0] == X_Error))
        {
            ++self.answers;
            self.pointerAnswers += self.pointerQueryAsked ? 1 : 0;
            self.pointerQueryAsked = false;
        }
        XRecordFreeData (recorded);
    }

    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    bool pointerQueryAsked = false;
};

/** The first window inside `parent` (the editor's, in the host's window); 0 when there is none yet. */
Window firstChildOf (Display* display, Window parent)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree (display, parent, &root, &parentOfParent, &children, &count))
        return 0;
    const Window child = count > 0 ? children[0] : 0;
    if (children != nullptr)
        XFree (children);
    return child;
}

//==============================================================================
struct Session
{
    VstPlugin plugin;
    Display* display = nullptr;
    Window window = 0;
    XAnswerCounter answers;

    /** "xanswers N P": the answers the X server has sent the editor's connection since they were first asked
        for, and how many of them were to pointer queries; "xanswers -1 -1" when they cannot be counted. The
        editor's connection lives as long as the plug-in, through closings and openings. */
    std::string answersToEditor()
    {
        if (! answers.isCounting() && window != 0)
            if (const Window editor = firstChildOf (display, window); editor != 0)
                answers.start (editor);
        if (! answers.update())
            return "xanswers -1 -1";
        return "xanswers " + std::to_string (answers.answers) + " " + std::to_string (answers.pointerAnswers);
    }

    /** A host window of the editor's size with the editor opened in it, as a host does, idled for a while. */
    void openEditor (int settleMs)
    {
        int width = 1024, height = 512;
        ERect* rect = nullptr;
        if (plugin.dispatch (effEditGetRect, 0, 0, &rect) != 0 && rect != nullptr)
        {
            width = std::max (1, rect->right - rect->left);
            height = std::max (1, rect->bottom - rect->top);
        }

        const int screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width, (unsigned) height,
                                      0, BlackPixel (display, screen), BlackPixel (display, screen));
        XStoreName (display, window, "corvala-host editor");
        XMapWindow (display, window);
        XSync (display, False);

        plugin.dispatch (effEditOpen, 0, 0, (void*) window);
        idle (settleMs);
    }

    /** Closes the editor and then, as a host does, destroys the window it lived in at once. Returns how many windows
        of the plug-in were still there when effEditClose returned (none, when the editor really went). */
    int closeEditor()
    {
        if (window == 0)
            return 0;

        plugin.dispatch (effEditClose);
        const int left = countWindowsOfThisProcess (display, DefaultRootWindow (display),
                                                    XInternAtom (display, "_NET_WM_PID", False));
        XDestroyWindow (display, window);
        XSync (display, False);
        window = 0;
        return left;
    }

    void idle (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        do
        {
            plugin.dispatch (effEditIdle);
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        } while (std::chrono::steady_clock::now() < end);
    }

    /** One note of half a second; the peak of the output. */
    float renderNote (int note, int velocity)
    {
        const int block = 512;
        std::vector<float> left (block), right (block), inL (block), inR (block);
        float* outs[] = { left.data(), right.data() };
        float* ins[] = { inL.data(), inR.data() };

        float peak = 0.0f;
        for (int n = 0; n < 44; ++n)
        {
            std::vector<VstMidiEvent> events;
            if (n == 0 || n == 40)
            {
                VstMidiEvent ev {};
                ev.type = kVstMidiType;
                ev.byteSize = sizeof (VstMidiEvent);
                ev.midiData[0] = (char) (n == 0 ? 0x90 : 0x80);
                ev.midiData[1] = (char) note;
                ev.midiData[2] = (char) (n == 0 ? velocity : 0);
                events.push_back (ev);
            }
            plugin.processBlock (events, ins, outs, block);
            for (int i = 0; i < block; ++i)
                peak = std::max ({ peak, std::fabs (left[(size_t) i]), std::fabs (right[(size_t) i]) });
        }
        // Let the note die away so the next one starts from silence.
        std::vector<VstMidiEvent> none;
        for (int n = 0; n < 200; ++n)
            plugin.processBlock (none, ins, outs, block);
        return peak;
    }
};

bool readLine (std::string& line, int timeoutMs)
{
    pollfd fd { STDIN_FILENO, POLLIN, 0 };
    if (poll (&fd, 1, timeoutMs) <= 0)
        return false;
    line.clear();
    char c;
    while (read (STDIN_FILENO, &c, 1) == 1)
    {
        if (c == '\n')
            return true;
        line += c;
    }
    line = line.empty() ? "quit" : line;
    return true;
}
} // namespace

int commandEditor (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    std::string shotPath;
    int settleMs = 1500;
    for (int i = 3; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc)
            shotPath = argv[++i];
        else if (a == "--settle" && i + 1 < argc)
            settleMs = std::atoi (argv[++i]);
        else
            return std::fprintf (stderr, "error: unknown option %s\n", a.c_str()), 2;
    }

    XInitThreads();
    XSetErrorHandler (countXError);

    Session s;
    s.display = XOpenDisplay (nullptr);
    if (s.display == nullptr)
        return std::fprintf (stderr, "error: no X display\n"), 1;

    std::string error;
    if (! s.plugin.load (argv[2], error))
        return std::fprintf (stderr, "error: %s\n", error.c_str()), 1;
    if ((s.plugin.effect->flags & effFlagsHasEditor) == 0)
        return std::fprintf (stderr, "error: the plug-in has no editor\n"), 1;

    VstPlugin::automateListener = automateSeen;
    s.plugin.start (44100.0, 512);

    s.openEditor (300);
    std::printf ("window %lu\nready\n", (unsigned long) s.window);
    std::fflush (stdout);

    int status = 0;
    if (! shotPath.empty())
    {
        s.idle (settleMs);
        if (! screenshot (s.display, s.window, shotPath))
            status = std::fprintf (stderr, "error: cannot write %s\n", shotPath.c_str()) > 0 ? 1 : 1;
    }
    else
    {
        std::string line;
        for (;;)
        {
            s.idle (20);
            if (! readLine (line, 0))
                continue;

            char word[64] = {};
            char path[4096] = {};
            int a = 0, b = 0;
            float value = 0.0f;
            if (std::sscanf (line.c_str(), "screenshot %4095s", path) == 1)
                std::printf (screenshot (s.display, s.window, path) ? "saved\n" : "failed\n");
            else if (line == "program")
                std::printf ("program %d\n", (int) s.plugin.dispatch (effGetProgram));
            else if (std::sscanf (line.c_str(), "param %d", &a) == 1 && a >= 0 && a < s.plugin.effect->numParams)
                std::printf ("param %d %.6f\n", a, (double) s.plugin.effect->getParameter (s.plugin.effect, a));
            else if (std::sscanf (line.c_str(), "set %d %f", &a, &value) == 2 && a >= 0 && a < s.plugin.effect->numParams)
            {
                s.plugin.effect->setParameter (s.plugin.effect, a, std::clamp (value, 0.0f, 1.0f));
                std::printf ("set %d %.6f\n", a, (double) s.plugin.effect->getParameter (s.plugin.effect, a));
            }
            else if (std::sscanf (line.c_str(), "render %d %d", &a, &b) == 2)
                std::printf ("peak %.6f\n", (double) s.renderNote (a & 127, b & 127));
            else if (std::sscanf (line.c_str(), "wait %d", &a) == 1)
            {
                s.idle (a);
                std::printf ("waited\n");
            }
            else if (line == "close")
                std::printf ("closed %d\n", s.closeEditor());
            else if (line == "open" && s.window == 0)
            {
                s.openEditor (20);
                std::printf ("window %lu\nopened\n", (unsigned long) s.window);
            }
            else if (line == "xanswers")
                std::printf ("%s\n", s.answersToEditor().c_str());
            else if (std::sscanf (line.c_str(), "pixel %d %d", &a, &b) == 2 && s.window != 0)
                std::printf ("pixel %d %d %06lx\n", a, b, pixelAt (s.display, s.window, a, b));
            else if (line == "exit")
            {
                // A host that quits without closing the editor or the plug-in first.
                std::printf ("exiting\n");
                std::fflush (stdout);
                std::exit (0);
            }
            else if (std::sscanf (line.c_str(), "%63s", word) == 1 && std::strcmp (word, "quit") == 0)
                break;
            else
                std::printf ("unknown %s\n", line.c_str());
            std::fflush (stdout);
        }
    }

    s.closeEditor();
    s.idle (100);
    VstPlugin::automateListener = nullptr;
    s.plugin.close();
    std::printf ("xerrors %d\n", xErrors);
    std::fflush (stdout);
    XCloseDisplay (s.display);
    return status;
}
