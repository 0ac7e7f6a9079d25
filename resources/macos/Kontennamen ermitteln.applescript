-- Asks the running Zaldora for the names of the accounts in its open account book and gives
-- them as one text, joined by ", ". The program runs it through osascript and reads that text
-- from standard output; any failure gives the empty text, after which the program explains
-- what to do. Compiling needs Zaldora installed, whose dictionary supplies "account".
on run argv
	-- Not running: do not start it, a start without an open account book gives nothing.
	if application "Zaldora" is not running then return ""
	try
		tell application "Zaldora"
			if (count of documents) is 0 then return ""
			set accountNames to name of every account of front document
		end tell
	on error
		return ""
	end try
	set savedDelimiters to AppleScript's text item delimiters
	set AppleScript's text item delimiters to ", "
	set joined to accountNames as text
	set AppleScript's text item delimiters to savedDelimiters
	return joined
end run
