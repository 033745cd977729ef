"""What the packaging tests share: a list of failed checks, kept so that one run reports
every check that failed rather than the first."""


class Check:
    def __init__(self):
        self.failures = []

    def that(self, condition, message):
        if not condition:
            self.failures.append(message)
