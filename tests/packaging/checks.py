"""What the packaging tests share: a list of failed checks, kept so that one run reports
every check that failed rather than the first."""


class Check:
    def __init__(self):
        self.failures = []

    def that(self, condition, message):
        if not condition:
            self.failures.append(message)

    def report(self, summary=""):
        """Prints every failure, then the count after `summary`; the exit status."""
        for failure in self.failures:
            print(failure)
        print(f"{summary}{len(self.failures)} failure(s)")
        return 1 if self.failures else 0
