"""Seeding a local server for the benchmarks: one kept-alive connection and the memory account.

Used as `sys.path.insert(0, "<repo>/scripts/lib"); from seed import Seeder`.
"""
import http.client
import json


class Seeder:
    def __init__(self, address):
        host, port = address.rsplit(":", 1)
        self.conn = http.client.HTTPConnection(host, int(port))
        self.token = None

    def post(self, endpoint, body):
        headers = {"Content-Type": "application/json; charset=utf-8"}
        if self.token:
            headers["Authorization"] = "Bearer " + self.token
        self.conn.request("POST", "/domivo/zelto/" + endpoint, json.dumps(body), headers)
        return json.loads(self.conn.getresponse().read())

    def account(self, email, password, name):
        """Signs up and logs in; later requests carry the session token."""
        self.post("auth.php", {"action": "signup", "email": email, "password": password, "name": name})
        self.token = self.post("auth.php", {"action": "login", "email": email, "password": password})["token"]

    def must(self, endpoint, body):
        reply = self.post(endpoint, body)
        if not reply.get("success"):
            raise SystemExit("seeding failed: %r" % reply)
        return reply
