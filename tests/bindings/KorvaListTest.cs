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
