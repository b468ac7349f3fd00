// SPDX-License-Identifier: MIT
// KorvaList.cs: the handle interface of the Korva library (korva_list.h)
// for C#, through P/Invoke. Add the file to your project.
//
//   using (var routes = new Korva.KorvaList("/usr/share/korva/sample"))
//   {
//       Korva.KorvaAnswer answer = routes.Lookup("QA5HH");
//       Console.Write("{0}\n{1}", answer.Result, answer.Text);
//   }
//
// The library's name is KORVA64.DLL, the 64-bit Windows library (the
// handle interface is not in KORVA32.DLL: the program must run as a 64-bit
// process). Under mono on Linux a dllmap in the program's .config file
// maps it to libkorva.so.2:
//   <configuration><dllmap dll="KORVA64.DLL" target="libkorva.so.2" /></configuration>
//
// Text: callsigns are passed, and answers read, as Latin-1 (code page
// 28591), each character the byte of the same number. Lists packed by
// korva pack hold printable ASCII only; LookupBytes gives the exact bytes.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Korva
{
    /// <summary>Status codes of the handle interface.</summary>
    public static class KorvaStatus
    {
        public const int Ok = 0;
        public const int Misuse = 1;
        public const int NoMem = 2;
        public const int NoCatalogue = 3;
        public const int NoOverlay = 4;
        public const int BadOverlay = 5;
        public const int TooSmall = 6;
        public const int NoFiles = 7;
    }

    /// <summary>A failure of the library, with its status code and sentence.</summary>
    public sealed class KorvaException : Exception
    {
        public KorvaException(int status, string where)
            : base(where + ": " + KorvaList.ErrorText(status))
        {
            Status = status;
        }

        /// <summary>The status code (KorvaStatus).</summary>
        public int Status { get; private set; }
    }

    /// <summary>A lookup's answer and result, exactly as KvFindMgr or KvFindFull give them.</summary>
    public struct KorvaAnswer
    {
        public KorvaAnswer(string text, int result)
        {
            Text = text;
            Result = result;
        }

        /// <summary>The answer, CR LF line ends included.</summary>
        public string Text;
        /// <summary>0 not found, -1 one line reported briefly, n lines, 303 an empty callsign.</summary>
        public int Result;

        /// <summary>The answer's lines without their CR LF, the title line first.</summary>
        public string[] Lines
        {
            get
            {
                string text = Text ?? "";
                if (text.EndsWith("\r\n")) text = text.Substring(0, text.Length - 2);
                return text.Length == 0 ? new string[0] : text.Split(new[] { "\r\n" }, StringSplitOptions.None);
            }
        }
    }

    /// <summary>One route line of an answer read as a record (korva_routes, version 1.2).</summary>
    public struct KorvaRoute
    {
        /// <summary>"via", "home", "not-via", "address", "pirate" or "text".</summary>
        public string Kind;
        /// <summary>The manager's callsign, or "".</summary>
        public string Manager;
        /// <summary>KORVA_METHOD_* bits: 1 direct, 2 bureau, 4 OQRS, 8 LoTW, 16 eQSL.</summary>
        public uint Methods;
        /// <summary>The callbook year of a "X: 95 or later CBA" route, or 0.</summary>
        public int Since;
        /// <summary>The QSO period, "YYYY-MM-DD" or "".</summary>
        public string From, Until;
        /// <summary>What the line says besides the fields above.</summary>
        public string Text;
        /// <summary>Whether the route holds on the date asked (true when none was).</summary>
        public bool Valid;
    }

    /// <summary>An open list (korva_list), closed when the handle is released.</summary>
    public sealed class KorvaListHandle : SafeHandle
    {
        public KorvaListHandle() : base(IntPtr.Zero, true) { }

        public override bool IsInvalid
        {
            get { return handle == IntPtr.Zero; }
        }

        protected override bool ReleaseHandle()
        {
            KorvaNative.korva_close(handle);
            return true;
        }
    }

    /// <summary>The C functions, as korva_list.h declares them.</summary>
    public static class KorvaNative
    {
        public const string Library = "KORVA64.DLL";
        public const int Brief = 0;
        public const int Full = 1;

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern int korva_open(byte[] directory, out KorvaListHandle list);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern int korva_reopen(KorvaListHandle list);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern int korva_lookup(KorvaListHandle list, byte[] callsign, int mode,
                                              byte[] answer, UIntPtr size, out UIntPtr length,
                                              out int result);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void korva_close(IntPtr list);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr korva_errstr(int status);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern int korva_list_version();
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern int korva_routes(KorvaListHandle list, byte[] callsign, byte[] date,
                                              uint flags, IntPtr room, UIntPtr size,
                                              out RoutesAnswer answer);

        public const uint BaseCall = 1;

        /// <summary>korva_route, as korva_list.h lays it out.</summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct Route
        {
            public int Kind;
            public uint Methods;
            public int Since;
            public int Valid;
            public int Number;
            public int Reserved;
            public IntPtr Manager, From, Until, Text;
        }

        /// <summary>korva_routes_answer.</summary>
        [StructLayout(LayoutKind.Sequential)]
        public struct RoutesAnswer
        {
            public UIntPtr Count;
            public UIntPtr Size;
            public int Result;
            public int Inferred;
            public IntPtr Callsign;
            public IntPtr Routes;
        }
    }

    /// <summary>A data directory opened once for any number of lookups. Use it
    /// from one thread at a time; different lists may be used at once.</summary>
    public sealed class KorvaList : IDisposable
    {
        /// <summary>Latin-1, refusing characters it does not hold.</summary>
        public static readonly Encoding TextEncoding =
            Encoding.GetEncoding(28591, EncoderFallback.ExceptionFallback, DecoderFallback.ExceptionFallback);

        private readonly KorvaListHandle list;
        private byte[] buffer = new byte[4096];

        /// <summary>Opens the data directory (relative to the current directory now).
        /// An empty name is refused: the library would take the folder of the
        /// process's executable, which under mono is mono's own.</summary>
        public KorvaList(string directory)
        {
            if (directory == null || directory.Trim(' ').Length == 0)
                throw new ArgumentException("name the data directory: an empty name means the " +
                                            "executable's folder", "directory");
            Directory = directory;
            int status = KorvaNative.korva_open(Terminated(directory), out list);
            if (status != KorvaStatus.Ok)
            {
                list.Dispose();
                throw new KorvaException(status, "korva_open " + directory);
            }
        }

        /// <summary>The directory as given.</summary>
        public string Directory { get; private set; }

        /// <summary>The brief (as KvFindMgr) or full (as KvFindFull) answer.</summary>
        public KorvaAnswer Lookup(string callsign, bool full = false)
        {
            int result;
            byte[] bytes = LookupBytes(callsign, full, out result);
            return new KorvaAnswer(TextEncoding.GetString(bytes), result);
        }

        /// <summary>The answer as the exact bytes the library wrote.</summary>
        public byte[] LookupBytes(string callsign, bool full, out int result)
        {
            if (list.IsClosed) throw new ObjectDisposedException("KorvaList");
            byte[] call = Terminated(callsign ?? "");
            int mode = full ? KorvaNative.Full : KorvaNative.Brief;
            UIntPtr length;
            int status;
            while (true)
            {
                status = KorvaNative.korva_lookup(list, call, mode, buffer, (UIntPtr)buffer.Length,
                                                  out length, out result);
                ulong needed = (ulong)length + 1;
                if (status != KorvaStatus.TooSmall || needed <= (ulong)buffer.Length) break;
                buffer = new byte[checked((int)needed)];
            }
            if (status != KorvaStatus.Ok) throw new KorvaException(status, "korva_lookup " + callsign);
            var answer = new byte[(int)(ulong)length];
            Array.Copy(buffer, answer, answer.Length);
            return answer;
        }

        private static readonly string[] Kinds = { "via", "home", "not-via", "address", "pirate", "text" };

        /// <summary>The callsign's routes as records (korva_routes; library version 1.2):
        /// with a QSO date "YYYY-MM-DD" those that hold on it first; with baseCall a
        /// portable call without an entry is answered for its base call, and
        /// answeredFor and inferred say so.</summary>
        public KorvaRoute[] Routes(string callsign, string date, bool baseCall,
                                   out string answeredFor, out bool inferred)
        {
            if (list.IsClosed) throw new ObjectDisposedException("KorvaList");
            byte[] call = Terminated(callsign ?? "");
            byte[] day = string.IsNullOrEmpty(date) ? null : Terminated(date);
            uint flags = baseCall ? KorvaNative.BaseCall : 0;
            int size = 4096;
            while (true)
            {
                IntPtr room = Marshal.AllocHGlobal(size);
                try
                {
                    KorvaNative.RoutesAnswer found;
                    int status = KorvaNative.korva_routes(list, call, day, flags, room,
                                                          (UIntPtr)size, out found);
                    if (status == KorvaStatus.TooSmall && (ulong)found.Size > (ulong)size)
                    {
                        size = checked((int)(ulong)found.Size);
                        continue;
                    }
                    if (status != KorvaStatus.Ok) throw new KorvaException(status, "korva_routes " + callsign);
                    answeredFor = Latin1(found.Callsign);
                    inferred = found.Inferred != 0;
                    var routes = new KorvaRoute[(int)(ulong)found.Count];
                    int step = Marshal.SizeOf(typeof(KorvaNative.Route));
                    for (int i = 0; i < routes.Length; i++)
                    {
                        var r = (KorvaNative.Route)Marshal.PtrToStructure(
                            new IntPtr(found.Routes.ToInt64() + (long)i * step), typeof(KorvaNative.Route));
                        routes[i] = new KorvaRoute
                        {
                            Kind = r.Kind >= 0 && r.Kind < Kinds.Length ? Kinds[r.Kind] : "text",
                            Manager = Latin1(r.Manager), Methods = r.Methods, Since = r.Since,
                            From = Latin1(r.From), Until = Latin1(r.Until), Text = Latin1(r.Text),
                            Valid = r.Valid != 0,
                        };
                    }
                    return routes;
                }
                finally
                {
                    Marshal.FreeHGlobal(room);
                }
            }
        }

        private static string Latin1(IntPtr text)
        {
            if (text == IntPtr.Zero) return "";
            int length = 0;
            while (Marshal.ReadByte(text, length) != 0) length++;
            var bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return TextEncoding.GetString(bytes);
        }

        /// <summary>Reads the directory anew; on failure the list keeps its files.</summary>
        public void Reopen()
        {
            if (list.IsClosed) throw new ObjectDisposedException("KorvaList");
            int status = KorvaNative.korva_reopen(list);
            if (status != KorvaStatus.Ok) throw new KorvaException(status, "korva_reopen " + Directory);
        }

        /// <summary>Closes the list.</summary>
        public void Dispose()
        {
            list.Dispose();
        }

        /// <summary>The library's sentence for a status code.</summary>
        public static string ErrorText(int status)
        {
            return Marshal.PtrToStringAnsi(KorvaNative.korva_errstr(status));
        }

        private static byte[] Terminated(string text)
        {
            if (text.IndexOf('\0') >= 0) throw new ArgumentException("the text holds a NUL character");
            byte[] bytes = new byte[TextEncoding.GetByteCount(text) + 1];
            TextEncoding.GetBytes(text, 0, text.Length, bytes, 0);
            return bytes;
        }
    }
}
