// SPDX-License-Identifier: MIT
// The C# class KorvaList over the packed sample list and a list with one
// long answer, under mono with the dllmap of KorvaListTest.exe.config.
//   mono KorvaListTest.exe SAMPLE_DIR LONG_DIR
// Exit 0 when every answer is the expected bytes, 1 otherwise.
using System;
using System.Text;
using Korva;

static class KorvaListTest
{
    const string Title = "Korva QSL Manager List, Issue 1, Sample list of invented routes\r\n";
    const string NotFound = " was not found.\r\n" +
        "Please visit https://korva.example.org/qsl-list for possible updates...\r\n";

    static int failures;

    static void Check(bool ok, string what)
    {
        if (ok) return;
        Console.Error.WriteLine("FAIL: " + what);
        failures++;
    }

    static void Expect(Action action, int status, string what)
    {
        try
        {
            action();
            Check(false, what + ": nothing raised");
        }
        catch (KorvaException e)
        {
            Check(e.Status == status, what + ": status " + e.Status);
            Check(e.Message.Contains(KorvaList.ErrorText(status)), what + ": " + e.Message);
        }
    }

    static void CheckSample(string directory)
    {
        // callsign, full, result, answer (hand-worked from data/sample/routes.txt)
        var cases = new[]
        {
            Tuple.Create("QA5HH", false, -1, Title + "QA5MGR\r\n"),
            Tuple.Create("qa5hh", true, 3, Title + "QA5MGR\r\nDirect only\r\nInclude a stamped envelope\r\n"),
            Tuple.Create(" QA4GG ", false, 2, Title + " QA4GG is NOT via QA4OLD.\r\nQA4NEW\r\n"),
            Tuple.Create("QZ9ZZ", false, 0, Title + "A route for QZ9ZZ" + NotFound),
            // Latin-1 both ways: U+0084 is the byte 0x84, upper-cased to 0x8E.
            Tuple.Create("q\u00841x", false, 0, Title + "A route for Q\u008e1X" + NotFound),
            Tuple.Create("  ", true, 303, "No Callsign Entered!\r\n"),
        };
        using (var list = new KorvaList(directory))
        {
            foreach (var c in cases)
            {
                KorvaAnswer answer = list.Lookup(c.Item1, c.Item2);
                Check(answer.Text == c.Item4, "answer of \"" + c.Item1 + "\": " + answer.Text);
                Check(answer.Result == c.Item3, "result of \"" + c.Item1 + "\": " + answer.Result);
            }
            int result;
            byte[] bytes = list.LookupBytes("q\u00841x", false, out result);
            Check(Array.IndexOf(bytes, (byte)0x8E) == Title.Length + 13, "the byte 0x8E in place");
            Check(list.Lookup("QA6KK").Lines.Length == 4, "four lines of QA6KK");
            list.Reopen();
            Check(list.Lookup("QA5HH").Text == Title + "QA5MGR\r\n", "after Reopen");
            try
            {
                list.Lookup("QA\u20ac5HH");
                Check(false, "a character Latin-1 lacks was sent");
            }
            catch (EncoderFallbackException)
            {
            }
        }
    }

    static string Shown(KorvaRoute r)
    {
        return r.Kind + "|" + r.Manager + "|" + r.Methods + "|" + r.Since + "|" + r.From + "|" +
               r.Until + "|" + r.Text + "|" + r.Valid;
    }

    // The sample's routes as records (hand-worked from data/sample/routes.txt).
    static void CheckRoutes(string directory)
    {
        using (var list = new KorvaList(directory))
        {
            string answeredFor;
            bool inferred;
            KorvaRoute[] routes = list.Routes("qa5hh", null, false, out answeredFor, out inferred);
            string shown = string.Join(";", Array.ConvertAll(routes, Shown));
            // One line, "QA5MGR - Direct only - Include a stamped envelope": one record.
            Check(shown == "via|QA5MGR|1|0|||Direct only - Include a stamped envelope|True",
                  "routes of QA5HH: " + shown);
            Check(answeredFor == "QA5HH" && !inferred, "QA5HH answered for itself");
            routes = list.Routes("QA4GG", "2010-01-01", false, out answeredFor, out inferred);
            shown = string.Join(";", Array.ConvertAll(routes, Shown));
            Check(shown == "not-via|QA4OLD|0|0||||True;via|QA4NEW|0|0||||True", "routes of QA4GG: " + shown);
            routes = list.Routes("OZ/QA5HH", null, true, out answeredFor, out inferred);
            Check(routes.Length == 1 && answeredFor == "QA5HH" && inferred, "the base call of OZ/QA5HH");
            routes = list.Routes("OZ/QA5HH", null, false, out answeredFor, out inferred);
            Check(routes.Length == 0 && !inferred, "OZ/QA5HH not found without the base call");
            Expect(() => list.Routes("QA5HH", "2010-02-30", false, out answeredFor, out inferred),
                   KorvaStatus.Misuse, "a date of no real day");
        }
    }

    static void CheckLong(string directory)
    {
        var expected = new StringBuilder(Title);
        for (int i = 0; i < 100; i++)
            expected.AppendFormat("Route {0:D3}: via the Quillon Isle bureau, box 12345, QSL cards\r\n", i);
        using (var list = new KorvaList(directory))
        {
            KorvaAnswer answer = list.Lookup("QL1LL");
            Check(answer.Text == expected.ToString(), "the long answer");
            Check(answer.Result == 100, "the long answer's result " + answer.Result);
            Check(list.Lookup("QA1AA").Text == Title + "QA9MGR\r\n", "a short answer after the long one");
        }
    }

    static int Main(string[] args)
    {
        if (args.Length != 2)
        {
            Console.Error.WriteLine("usage: KorvaListTest SAMPLE_DIR LONG_DIR");
            return 2;
        }
        Check(KorvaNative.korva_list_version() >= 1000000, "korva_list_version");
        CheckSample(args[0]);
        if (KorvaNative.korva_list_version() >= 1002000) CheckRoutes(args[0]);
        CheckLong(args[1]);
        Expect(() => new KorvaList(args[1] + "/none"), KorvaStatus.NoCatalogue, "a directory without a list");
        var closed = new KorvaList(args[0]);
        closed.Dispose();
        try
        {
            closed.Lookup("QA5HH");
            Check(false, "a disposed list answered");
        }
        catch (ObjectDisposedException)
        {
        }
        try
        {
            new KorvaList(" ");
            Check(false, "an empty directory name was taken");
        }
        catch (ArgumentException)
        {
        }
        if (failures > 0) return 1;
        Console.WriteLine("KorvaListTest: all answers as expected");
        return 0;
    }
}
